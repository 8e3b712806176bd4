/*
 * Drives the whole program from tests through its real widgets and reads back what it shows. The
 * harness settles the XDG folders first, builds the program on the hosts it is given, records the
 * window's messages and then finds controls by object name, so clicks and text go through the same
 * widgets a user has. Hosts come from a sample portal on loopback or from addresses that refuse
 * connections. Environment variables are the state shared here: they belong to the process, so
 * they must be set before the program that reads them is built. Set-up failures mostly end the
 * process through qFatal instead of being returned.
 */
#include "app/AppHarness.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <array>

#include "app/EpisodeList.h"
#include "app/HyperlinkLabel.h"
#include "app/LineWindow.h"
#include "app/PictureBox.h"
#include "app/RollerMenu.h"
#include "app/StatusLine.h"
#include "app/web/HtmlView.h"
#include "app/web/PlayerControl.h"
#include "app/web/PlayerPage.h"
#include "sample-portal/TlsIdentityFiles.h"

namespace velmora::app::testing {

namespace {

// The search covers all descendants of parent and needs both the object name and the type T to
// match. A miss ends the process, so callers use the result without a null check.
template <typename T>
T* named(const QWidget& parent, const char* name) {
    T* control = parent.findChild<T*>(QString::fromUtf8(name));
    if (control == nullptr) {
        qFatal("control %s not found", name);
    }
    return control;
}

}  // namespace

namespace {
constexpr std::array<const char*, 4> kXdgVariables = {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME",
                                                      "XDG_CACHE_HOME"};
// Entry i is the folder for entry i of kXdgVariables, so the two arrays must keep the same order.
// settingsFile and windowStateFile spell out "config" and "state" again and have to follow a
// change here.
constexpr std::array<const char*, 4> kXdgFolders = {"config", "data", "state", "cache"};
}  // namespace

TemporaryHome::TemporaryHome() {
    if (!folder_.isValid()) {
        qFatal("no temporary folder");
    }
    // Only the paths are set; the four subfolders are not created here. XDG_CONFIG_HOME, for
    // example, becomes <folder>/config.
    for (std::size_t i = 0; i < kXdgVariables.size(); ++i) {
        qputenv(kXdgVariables.at(i), folder_.filePath(QString::fromLatin1(kXdgFolders.at(i))).toLocal8Bit());
    }
}

// The variables are unset, not put back to earlier values. This body runs before folder_ is
// destroyed, so none of them names a deleted folder. A later isolateXdgFolders then finds
// XDG_DATA_HOME empty and sets all four again.
TemporaryHome::~TemporaryHome() {
    for (const char* variable : kXdgVariables) {
        qunsetenv(variable);
    }
}

QString TemporaryHome::settingsFile() const {
    return folder_.filePath(QStringLiteral("config/velmora/velmora.toml"));
}

QString TemporaryHome::windowStateFile() const {
    return folder_.filePath(QStringLiteral("state/velmora/window.toml"));
}

TestPortal::TestPortal(const std::array<portal::LineBehaviour, portal::kLineCount>& behaviours,
                       std::shared_ptr<const portal::EpisodeGrowth> growth) {
    portal::PortalOptions options;
    options.lineBehaviours = behaviours;
    options.growth = std::move(growth);
    options.lineZeroTls = portal::makeSelfSignedIdentity();
    // The certificate is copied out now because options is moved into the portal below. Without an
    // identity it stays the empty string.
    if (options.lineZeroTls) {
        lineZeroCertificate_ = options.lineZeroTls->certificatePem;
    }
    portal_ = std::make_unique<portal::Portal>(std::move(options));
    if (!portal_->listening()) {
        qFatal("sample portal did not start");
    }
}

hosts::HostConfig TestPortal::hosts() const {
    hosts::HostConfig hosts;
    hosts.searchHost = portal_->host();
    hosts.mainHost = portal_->host();
    for (int line = 0; line < hosts::kPlaybackLineCount; ++line) {
        hosts.lineHosts.at(static_cast<std::size_t>(line)) = portal_->lineHost(line);
    }
    return hosts;
}

hosts::HostConfig unreachableHosts() {
    // Port 1 (tcpmux) is not served on these machines: connections are refused at once.
    hosts::HostConfig hosts;
    hosts.searchHost = "127.0.0.1:1";
    hosts.mainHost = "127.0.0.1:1";
    hosts.lineHosts.fill("127.0.0.1:1");
    return hosts;
}

int runProgramWithUnreachableHosts(const std::function<void(MainWindow&)>& started) {
    const hosts::HostConfig hosts = unreachableHosts();
    qputenv("VELMORA_SEARCH_HOST", QByteArray::fromStdString(hosts.searchHost));
    qputenv("VELMORA_MAIN_HOST", QByteArray::fromStdString(hosts.mainHost));
    for (int line = 0; line < hosts::kPlaybackLineCount; ++line) {
        qputenv(QByteArray("VELMORA_LINE") + QByteArray::number(line) + "_HOST",
                QByteArray::fromStdString(hosts.lineHosts.at(static_cast<std::size_t>(line))));
    }
    // argv needs writable characters, which a string literal does not offer, hence the array. The
    // null after the single argument ends argv as main's does and is not counted in the 1.
    char name[] = "velmora";
    char* argv[] = {name, nullptr};
    return runProgram(1, argv, started);
}

void isolateXdgFolders() {
    // Lives until the process ends, with every harness on it.
    static QTemporaryDir folder;
    // The trailing slash keeps a sibling from passing as a subfolder: with /tmp as the temporary
    // path, /tmpdata/x does not match.
    const QString underTemp = QDir::tempPath() + QLatin1Char('/');
    // A test that chose its data folder may not have chosen a cache: the posters stay out of the home.
    if (!qEnvironmentVariable("XDG_CACHE_HOME").startsWith(underTemp)) {
        // Same folder name as the loop below produces for XDG_CACHE_HOME, so both ways lead to one
        // cache.
        const QString cache = folder.path() + QStringLiteral("/xdg_cache_home");
        QDir().mkpath(cache);
        qputenv("XDG_CACHE_HOME", cache.toLocal8Bit());
    }
    const QString data = qEnvironmentVariable("XDG_DATA_HOME");
    // The data home alone decides for the rest: when it lies under the temporary path, the config
    // and state homes are left as they are. This also makes a second call return here, since the
    // first one set such a path.
    if (!data.isEmpty() && data.startsWith(underTemp)) {
        return;
    }
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"}) {
        const QString path = folder.path() + QLatin1Char('/') + QString::fromLatin1(name).toLower();
        QDir().mkpath(path);
        qputenv(name, path.toLocal8Bit());
    }
}

// xdg_ is declared before program_, so the folders are redirected before the program is
// constructed. The prompt is installed before show(), so a message raised while showing is
// recorded too. A window that is not exposed in time only gives a warning.
AppHarness::AppHarness(const hosts::HostConfig& hosts) : program_(hosts) {
    window().setMessagePrompt([this](const QString& text) { messages_.append(text); });
    window().show();
    if (!QTest::qWaitForWindowExposed(&window())) {
        qWarning("main window not exposed");
    }
}

AppHarness::~AppHarness() {
    window().close();
}

QLineEdit* AppHarness::keywordBox() const {
    return named<QLineEdit>(window(), "编辑框1");
}
QLineEdit* AppHarness::prefixBox() const {
    return named<QLineEdit>(window(), "编辑框2");
}
QPushButton* AppHarness::searchButton() const {
    return named<QPushButton>(window(), "按钮1");
}
HyperlinkLabel* AppHarness::lineLink() const {
    return named<HyperlinkLabel>(window(), "超级链接框1");
}
EpisodeList* AppHarness::episodes() const {
    return named<EpisodeList>(window(), "超级列表框1");
}
PictureBox* AppHarness::poster() const {
    return named<PictureBox>(window(), "图片框1");
}
HtmlView* AppHarness::player() const {
    return named<HtmlView>(window(), "超文本浏览框2");
}
// The player is an HtmlView as well, so only the number in the object name tells the two apart.
HtmlView* AppHarness::loader() const {
    return named<HtmlView>(window(), "超文本浏览框1");
}
RollerMenu* AppHarness::menu() const {
    return named<RollerMenu>(window(), "卷帘式菜单1");
}

// The old keyword is cleared first because insert() adds at the cursor. The function returns right
// after the click; waiting for results is up to the caller.
void AppHarness::typeAndSearch(const QString& keyword) {
    QLineEdit* box = keywordBox();
    box->clear();
    // keyClicks goes through key events, which carry no CJK input method offscreen: Chinese titles
    // are put in as the input method would commit them.
    box->setFocus();
    box->insert(keyword);
    QTest::mouseClick(searchButton(), Qt::LeftButton);
}

// The cast is unchecked and relies on the player view holding a PlayerPage.
PlayerControl& AppHarness::playerControl() const {
    return static_cast<PlayerPage*>(player()->page())->playerControl();
}

QString AppHarness::statusText() const {
    return named<StatusLine>(window(), "状态栏1")->text();
}

// Rows count from 0; a row outside the list ends the process.
void AppHarness::doubleClickRow(int row) {
    EpisodeList* list = episodes();
    QTreeWidgetItem* item = list->topLevelItem(row);
    if (item == nullptr) {
        qFatal("no row %d", row);
    }
    // visualItemRect is in viewport coordinates, so a row scrolled out of sight would put the
    // click outside the viewport. For the same reason the events go to the viewport and not to the
    // list.
    list->scrollToItem(item);
    const QPoint centre = list->visualItemRect(item).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, centre);
}

// Null when no line window exists right after the release, as nothing is awaited here. With
// several alive, the first one Qt lists is returned.
LineWindow* AppHarness::openLineWindow() {
    QTest::mousePress(lineLink(), Qt::LeftButton);
    QTest::mouseRelease(lineLink(), Qt::LeftButton);
    const QList<LineWindow*> open = lineWindows();
    return open.isEmpty() ? nullptr : open.first();
}

// lineWindow must not be null, which openLineWindow can return. The index counts from 0 and is set
// directly on the combo box; only the confirmation is a mouse event.
void AppHarness::confirmLine(LineWindow* lineWindow, int index) {
    named<QComboBox>(*lineWindow, "组合框1")->setCurrentIndex(index);
    QTest::mouseClick(named<QPushButton>(*lineWindow, "按钮1"), Qt::LeftButton);
}

QStringList AppHarness::labels() const {
    QStringList cells;
    const EpisodeList* list = episodes();
    for (int row = 0; row < list->rowCount(); ++row) {
        cells.append(list->cellText(row, 0));
    }
    return cells;
}

// Column 1, read in the same row order as labels() reads column 0, so entry i of both lists
// describes the same row.
QStringList AppHarness::addresses() const {
    QStringList cells;
    const EpisodeList* list = episodes();
    for (int row = 0; row < list->rowCount(); ++row) {
        cells.append(list->cellText(row, 1));
    }
    return cells;
}

// Parts count from 1: three parts give "1", "2", "3" for Episodes and "观看来源1" to "观看来源3" for
// Sources. Layout::None gives an empty list whatever the number of parts.
QStringList expectedLabels(const portal::CatalogueTitle& title) {
    QStringList labels;
    for (int part = 1; part <= title.parts; ++part) {
        switch (title.layout) {
            case portal::Layout::Episodes:
                labels.append(QString::number(part));
                break;
            case portal::Layout::Tiles:
                // Part 1 reads name 0. at() throws if the title has fewer names than parts.
                labels.append(QString::fromStdString(title.partNames.at(static_cast<std::size_t>(part - 1))));
                break;
            case portal::Layout::Sources:
                labels.append(QStringLiteral("观看来源%1").arg(part));
                break;
            case portal::Layout::None:
                break;
        }
    }
    return labels;
}

QStringList titlesOf(portal::Group group) {
    QStringList names;
    for (const portal::CatalogueTitle& title : portal::catalogue()) {
        if (title.group == group) {
            names.append(QString::fromStdString(title.name));
        }
    }
    return names;
}

// Qt's list includes hidden top-level widgets, so a line window that was closed but not yet
// destroyed still counts.
QList<LineWindow*> lineWindows() {
    QList<LineWindow*> found;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* lineWindow = qobject_cast<LineWindow*>(widget)) {
            found.append(lineWindow);
        }
    }
    return found;
}

}  // namespace velmora::app::testing
