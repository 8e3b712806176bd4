#pragma once

// The program as runProgram builds it (app::Program, shown), against hosts of the test's choosing, plus
// a sample portal on ephemeral loopback ports.

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/MainWindow.h"
#include "app/Program.h"
#include "hosts/HostConfig.h"
#include "sample-portal/Catalogue.h"
#include "sample-portal/Portal.h"
#include "scrape/AppState.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace velmora::app {
class EpisodeList;
class PlayerControl;
class HtmlView;
class HyperlinkLabel;
class LineWindow;
class PictureBox;
class RollerMenu;
}  // namespace velmora::app

namespace velmora::app::testing {

// Generous: the first page load of a process starts Chromium's renderer.
inline constexpr int kLoadTimeoutMs = 30000;

// The sample portal with every line served, line 0 over TLS with a certificate made for the test.
class TestPortal {
public:
    // Every line plays, unless behaviours say otherwise.
    explicit TestPortal(const std::array<portal::LineBehaviour, portal::kLineCount>& behaviours = {},
                        std::shared_ptr<const portal::EpisodeGrowth> growth = {});
    portal::Portal& portal() { return *portal_; }
    // Every host pointing at this portal and its lines.
    hosts::HostConfig hosts() const;
    // Line 0's certificate (PEM), made for this portal alone.
    const std::string& lineZeroCertificate() const { return lineZeroCertificate_; }

private:
    std::unique_ptr<portal::Portal> portal_;
    std::string lineZeroCertificate_;
};

// Points XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_STATE_HOME and XDG_CACHE_HOME at a fresh temporary folder for
// its lifetime (child processes inherit them), so that no test reads or writes the real home's files.
class TemporaryHome {
public:
    TemporaryHome();
    ~TemporaryHome();
    TemporaryHome(const TemporaryHome&) = delete;
    TemporaryHome& operator=(const TemporaryHome&) = delete;
    QString settingsFile() const;     // <config>/velmora/velmora.toml
    QString windowStateFile() const;  // <state>/velmora/window.toml

private:
    QTemporaryDir folder_;
};

// Hosts on which nothing listens: every connection is refused at once.
hosts::HostConfig unreachableHosts();

// runProgram as main() runs it, with every host of the environment pointing where nothing listens (the
// start-up reads fail at once); started as runProgram takes it. Returns the exit code.
int runProgramWithUnreachableHosts(const std::function<void(MainWindow&)>& started);

// Points XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_STATE_HOME and XDG_CACHE_HOME at one temporary folder for the
// rest of the process, unless XDG_DATA_HOME already names a folder under the temporary path (a test that
// chose its own). Every harness calls it first, so no test ever writes into the real home.
void isolateXdgFolders();

class AppHarness {
public:
    explicit AppHarness(const hosts::HostConfig& hosts);
    // Closes the window as the user would; the program then destroys it and runs the shut-down routine.
    ~AppHarness();
    AppHarness(const AppHarness&) = delete;
    AppHarness& operator=(const AppHarness&) = delete;

    MainWindow& window() { return program_.window(); }
    const MainWindow& window() const { return program_.window(); }
    scrape::AppState& state() { return program_.session().state(); }
    // Messages the window showed through its prompt, in order.
    const QStringList& messages() const { return messages_; }

    QLineEdit* keywordBox() const;  // 编辑框1
    QLineEdit* prefixBox() const;   // 编辑框2
    QPushButton* searchButton() const;
    HyperlinkLabel* lineLink() const;
    EpisodeList* episodes() const;
    PictureBox* poster() const;
    HtmlView* player() const;
    HtmlView* loader() const;
    RollerMenu* menu() const;
    // The player page's path to its video, and the status line's text (状态栏1).
    PlayerControl& playerControl() const;
    QString statusText() const;

    // Types the keyword and clicks the search button, both through input events.
    void typeAndSearch(const QString& keyword);
    // Double-clicks row (selecting it first) through input events on the list.
    void doubleClickRow(int row);

    // Presses the link and returns the line window it opened (or raised).
    LineWindow* openLineWindow();
    // Picks item index in the line window's combo box and clicks its confirm button.
    static void confirmLine(LineWindow* lineWindow, int index);

    // Every row of the list, column by column.
    QStringList labels() const;
    QStringList addresses() const;

private:
    struct XdgIsolation {
        XdgIsolation() { isolateXdgFolders(); }
    } xdg_;
    Program program_;
    QStringList messages_;
};

// The rows the chain must list for a title: labels in page order.
QStringList expectedLabels(const portal::CatalogueTitle& title);
// Names of the titles of one group, in catalogue (and so list page) order.
QStringList titlesOf(portal::Group group);
// Every top-level line window currently alive.
QList<LineWindow*> lineWindows();

}  // namespace velmora::app::testing
