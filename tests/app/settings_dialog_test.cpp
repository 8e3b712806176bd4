// 设置 against the real window: opened with a click or Ctrl+, and not modal; a field with an unusable
// value shows why and nothing is saved; a save keeps what the user wrote by hand in the file and points
// the running program at a portal (menu, search, line prefix) without a restart; a file that is not
// valid TOML is never written over; and with no portal reachable the status line names the dialog.

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <sys/stat.h>

#include "app/AppHarness.h"
#include "app/MainWindow.h"
#include "app/RollerMenu.h"
#include "app/SettingsDialog.h"
#include "app/web/HtmlView.h"
#include "sample-portal/Catalogue.h"
#include "settings/SettingsFile.h"

using namespace std::chrono_literals;
using velmora::app::SettingsDialog;
using velmora::app::testing::AppHarness;
using velmora::app::testing::TemporaryHome;
using velmora::app::testing::TestPortal;

namespace {

// A file that cannot be opened reads as empty, the same as a file without content.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the settings directory first, since a fresh home may lack it. The file is closed on
// return, so its content is on hand for a program started afterwards. A failed open records the
// failure and leaves only this helper.
void writeFile(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// Looks through the top-level windows for a visible settings dialog and returns the first, or null
// when none is shown. The caller does not own the result.
SettingsDialog* openDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<SettingsDialog*>(widget); dialog != nullptr && dialog->isVisible()) {
            return dialog;
        }
    }
    return nullptr;
}

// Counts visible dialogs, which openDialog() cannot tell apart from a single one because it stops
// at the first.
int openDialogCount() {
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        count += qobject_cast<SettingsDialog*>(widget) != nullptr && widget->isVisible() ? 1 : 0;
    }
    return count;
}

// Input fields carry their settings key as object name, so the same key finds the field here and
// its value in the file.
QLineEdit* field(SettingsDialog* dialog, const char* key) {
    return dialog->findChild<QLineEdit*>(QString::fromLatin1(key));
}

// The note beside a field is a label named after the key, as in hosts.main.reason for hosts.main.
// An empty text means there is nothing to say about that field. The key must belong to an existing
// label, as the result is used without a check.
QString reason(SettingsDialog* dialog, const char* key) {
    return dialog->findChild<QLabel*>(QString::fromLatin1(key) + QStringLiteral(".reason"))->text();
}

// Sends real key events instead of setting the text, so the field reacts as it does to a user.
// With an empty text the Delete key alone does the work and leaves the field blank.
void retype(QLineEdit* edit, const QString& text) {
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

QString statusText(const AppHarness& app) {
    return app.window().findChild<QLabel*>(QStringLiteral("状态栏1"))->text();
}

}  // namespace

class SettingsDialogTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test, so the home is in place when the test creates its harness. The
    // harness is local to the test and is gone before cleanup() drops the home.
    void init() { home_ = std::make_unique<TemporaryHome>(); }
    void cleanup() { home_.reset(); }

    void opensWithCtrlCommaOrTheButtonOnceAndNotModal() {
        AppHarness app(velmora::app::testing::unreachableHosts());
        auto* button = app.window().findChild<QPushButton*>(QStringLiteral("设置按钮"));
        QVERIFY(button != nullptr);
        QCOMPARE(button->text(), QStringLiteral("\u2699"));
        QCOMPARE(button->accessibleName(), QStringLiteral("设置"));
        QCOMPARE(button->geometry(), QRect(667, 3, 20, 24));

        app.window().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&app.window()));
        QTest::keyClick(&app.window(), Qt::Key_Comma, Qt::ControlModifier);
        QTRY_VERIFY(openDialog() != nullptr);
        SettingsDialog* dialog = openDialog();
        QCOMPARE(dialog->windowTitle(), QStringLiteral("设置"));
        QVERIFY(!dialog->isModal());
        QCOMPARE(dialog->windowModality(), Qt::NonModal);
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        // The file does not exist yet: the defaults are shown.
        QCOMPARE(field(dialog, "hosts.search")->text(), QStringLiteral("127.0.0.1:28380"));

        button->click();
        QCOMPARE(openDialogCount(), 1);
    }

    void unusableValueShowsWhyAndSavesNothing() {
        AppHarness app(velmora::app::testing::unreachableHosts());
        app.window().openSettings();
        SettingsDialog* dialog = openDialog();
        QVERIFY(dialog != nullptr);

        const struct {
            const char* key;
            const char* value;
            const char* reason;
        } cases[] = {
            {"hosts.line2", "bad host", "应为主机或主机:端口，不带空格"},
            {"hosts.search", "http://portal.example/", "应为主机或主机:端口，不带协议（如 http://）"},
            {"hosts.main", "127.0.0.1:70000", "端口应为 1 到 65535 的整数"},
            {"hosts.line0", "", "应为主机或主机:端口，不能空着"},
            {"hosts.line3", "play.example.net/path", "应为主机或主机:端口，不带路径（/ 及其后面）"},
            {"hosts.line4", "me@play.example.net", "应为主机或主机:端口，不带用户名（@ 及其前面）"},
            {"hosts.line5", "play_example!", "应为主机或主机:端口，例如 www.example.com 或 192.168.1.5:8080"},
        };
        for (const auto& c : cases) {
            retype(field(dialog, c.key), QString::fromUtf8(c.value));
            QCOMPARE(reason(dialog, c.key), QString::fromUtf8(c.reason));
        }
        // Every reason is shown whole: its label has the height its wrapped text needs.
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        for (const auto& c : cases) {
            auto* label = dialog->findChild<QLabel*>(QString::fromLatin1(c.key) + QStringLiteral(".reason"));
            QVERIFY2(label->height() >= label->heightForWidth(label->width()), c.key);
            QVERIFY2(label->width() >= label->fontMetrics().horizontalAdvance(label->text()) ||
                         label->height() >= 2 * label->fontMetrics().lineSpacing(),
                     c.key);
        }
        QCOMPARE(reason(dialog, "hosts.line1"), QString());

        dialog->findChild<QPushButton*>(QStringLiteral("保存"))->click();
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("设置提示"))->text(),
                 QStringLiteral("有的项填得不对，见右边的说明；没有保存"));
        QVERIFY(!QFile::exists(home_->settingsFile()));
        QCOMPARE(app.prefixBox()->text(), QStringLiteral("https://127.0.0.1:1/webcloud/?v="));

        retype(field(dialog, "hosts.line0"), QStringLiteral("127.0.0.1:2"));
        QCOMPARE(reason(dialog, "hosts.line0"), QString());
    }

    // A new user's first run: no variables, the sample hosts, nothing listening. The status line says
    // where to go; the dialog alone then points the program at the portal, and the file keeps the keys
    // the user had written by hand.
    void pointsTheProgramAtAPortalAndKeepsHandWrittenKeys() {
        TestPortal portal;
        writeFile(home_->settingsFile(), "[hosts]\nmirror = \"keep.example\"\n\n[notes]\ntext = \"mine\"\n");
        AppHarness app(velmora::app::testing::unreachableHosts());
        QTRY_COMPARE_WITH_TIMEOUT(
            statusText(app),
            QStringLiteral("网站没有响应：列表页面打不开。请点「⚙ 设置」（Ctrl+,）填写网站和线路的地址"),
            velmora::app::testing::kLoadTimeoutMs);
        QCOMPARE(app.menu()->itemCount(0), 0);

        app.window().findChild<QPushButton*>(QStringLiteral("设置按钮"))->click();
        SettingsDialog* dialog = openDialog();
        QVERIFY(dialog != nullptr);
        const velmora::hosts::HostConfig hosts = portal.hosts();
        retype(field(dialog, "hosts.search"), QString::fromStdString(hosts.searchHost));
        retype(field(dialog, "hosts.main"), QString::fromStdString(hosts.mainHost));
        for (int line = 0; line < 7; ++line) {
            const QByteArray key = "hosts.line" + QByteArray::number(line);
            retype(field(dialog, key.constData()), QString::fromStdString(hosts.lineHosts.at(line)));
        }
        dialog->findChild<QPushButton*>(QStringLiteral("保存"))->click();
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("设置提示"))->text(),
                 QStringLiteral("已保存，已生效"));

        // The new main site fills the menu again, the current line's prefix follows its host, and the
        // next search goes to the new search site.
        const int tvTitles =
            static_cast<int>(velmora::app::testing::titlesOf(velmora::portal::Group::TvSeries).size());
        QTRY_COMPARE_WITH_TIMEOUT(app.menu()->itemCount(0), tvTitles, velmora::app::testing::kLoadTimeoutMs);
        QCOMPARE(
            app.prefixBox()->text(),
            QStringLiteral("https://%1/webcloud/?v=").arg(QString::fromStdString(hosts.lineHosts.at(0))));
        app.typeAndSearch(QStringLiteral("abc"));
        QCOMPARE(app.loader()->address(), QUrl(QStringLiteral("http://%1/index.php?kw=%61%62%63")
                                                   .arg(QString::fromStdString(hosts.searchHost))));

        const velmora::settings::LoadedSettings saved =
            velmora::settings::loadSettings(home_->settingsFile().toStdString());
        QCOMPARE(saved.values.hosts.mainHost, hosts.mainHost);
        QCOMPARE(saved.values.hosts.lineHosts.at(6), hosts.lineHosts.at(6));
        const QByteArray text = readFile(home_->settingsFile());
        QVERIFY2(text.contains("mirror = 'keep.example'"), text.constData());
        QVERIFY2(text.contains("[notes]") && text.contains("text = 'mine'"), text.constData());
    }

    // The environment wins over the file: the dialog says so beside the field, and a saved host that a
    // variable overrides is written to the file but not used.
    void environmentOverridesWhatTheDialogSaves() {
        // Set before the program starts, so the override is in force from the beginning.
        qputenv("VELMORA_SEARCH_HOST", "127.0.0.1:7");
        AppHarness app(velmora::app::testing::unreachableHosts());
        app.window().openSettings();
        SettingsDialog* dialog = openDialog();
        QVERIFY(dialog != nullptr);
        // The label that explains bad values also carries this note, naming the variable and the
        // host in use. The main host has no variable set, so its label stays empty.
        QCOMPARE(reason(dialog, "hosts.search"),
                 QStringLiteral("环境变量 VELMORA_SEARCH_HOST 优先，现在用 127.0.0.1:7"));
        QCOMPARE(reason(dialog, "hosts.main"), QString());

        retype(field(dialog, "hosts.search"), QStringLiteral("127.0.0.1:8"));
        retype(field(dialog, "hosts.main"), QStringLiteral("127.0.0.1:9"));
        // The result is kept until the variable is unset, because a failing QVERIFY leaves the
        // test at once and would pass the variable on to later tests.
        const bool saved = dialog->save();
        qunsetenv("VELMORA_SEARCH_HOST");
        QVERIFY(saved);
        // Of the two hosts saved together, search stays at port 7 from the variable while main
        // moves to the typed port 9. The next search confirms that port 7 is really used.
        QCOMPARE(app.window().settings().hosts.searchHost, std::string("127.0.0.1:7"));
        QCOMPARE(app.window().settings().hosts.mainHost, std::string("127.0.0.1:9"));
        app.typeAndSearch(QStringLiteral("abc"));
        QCOMPARE(app.loader()->address(), QUrl(QStringLiteral("http://127.0.0.1:7/index.php?kw=%61%62%63")));
        QCOMPARE(velmora::settings::loadSettings(home_->settingsFile().toStdString()).values.hosts.searchHost,
                 std::string("127.0.0.1:8"));
    }

    // A value written by hand that the dialog cannot use is shown as written, with its reason; a save
    // of another field leaves it, and the file's mode, as they were.
    void handWrittenValueItCannotUseIsKept() {
        const QByteArray original = "[hosts]\nline3 = \"play.example.net:8443/\"\n";
        writeFile(home_->settingsFile(), original);
        QVERIFY(::chmod(home_->settingsFile().toLocal8Bit().constData(), 0644) == 0);
        AppHarness app(velmora::app::testing::unreachableHosts());
        app.window().openSettings();
        SettingsDialog* dialog = openDialog();
        QVERIFY(dialog != nullptr);
        QCOMPARE(field(dialog, "hosts.line3")->text(), QStringLiteral("play.example.net:8443/"));
        QCOMPARE(reason(dialog, "hosts.line3"),
                 QStringLiteral("文件第 2 行：应为主机或主机:端口，不带路径（/ 及其后面）。现在用默认值 "
                                "\"127.0.0.1:28384\"；不改这一项，保存时文件里的写法不变"));

        auto* countdown = dialog->findChild<QSpinBox*>(QStringLiteral("playback.next_episode_countdown"));
        countdown->setValue(9);
        QVERIFY(dialog->save());
        const QByteArray text = readFile(home_->settingsFile());
        QVERIFY2(text.contains("line3 = 'play.example.net:8443/'"), text.constData());
        QVERIFY2(text.contains("next_episode_countdown = 9"), text.constData());
        QVERIFY2(!text.contains("search"), text.constData());  // keys not touched are not written
        struct stat info {};
        QVERIFY(::stat(home_->settingsFile().toLocal8Bit().constData(), &info) == 0);
        QCOMPARE(info.st_mode & 07777, 0644U);
        QCOMPARE(app.window().settings().nextEpisodeCountdown, 9);
    }

    // Another program saved the file after this dialog opened: this save writes only what this dialog
    // changed over the file's current values.
    void saveKeepsWhatAnotherProgramSavedMeanwhile() {
        writeFile(home_->settingsFile(), "[hosts]\nsearch = \"127.0.0.1:5\"\n");
        AppHarness app(velmora::app::testing::unreachableHosts());
        app.window().openSettings();
        SettingsDialog* dialog = openDialog();
        QVERIFY(dialog != nullptr);
        QCOMPARE(field(dialog, "hosts.search")->text(), QStringLiteral("127.0.0.1:5"));
        writeFile(home_->settingsFile(),
                  "[hosts]\nsearch = \"127.0.0.1:5\"\nmain = \"127.0.0.1:6\"\n"
                  "[playback]\nnext_episode = false\n");

        retype(field(dialog, "hosts.search"), QStringLiteral("127.0.0.1:7"));
        QVERIFY(dialog->save());

        const velmora::settings::LoadedSettings saved =
            velmora::settings::loadSettings(home_->settingsFile().toStdString());
        QCOMPARE(saved.values.hosts.searchHost, std::string("127.0.0.1:7"));
        QCOMPARE(saved.values.hosts.mainHost, std::string("127.0.0.1:6"));
        QCOMPARE(saved.values.nextEpisode, false);
        // The program takes the file as it now is.
        QCOMPARE(app.window().settings().hosts.mainHost, std::string("127.0.0.1:6"));
        QCOMPARE(app.window().settings().nextEpisode, false);
    }

    // A FIFO where the file should be: the dialog opens at once and says why the file is not used.
    void fifoInPlaceOfTheFileDoesNotBlock() {
        QDir().mkpath(QFileInfo(home_->settingsFile()).absolutePath());
        QVERIFY(::mkfifo(home_->settingsFile().toLocal8Bit().constData(), 0644) == 0);
        AppHarness app(velmora::app::testing::unreachableHosts());
        app.window().openSettings();
        SettingsDialog* dialog = openDialog();
        QVERIFY(dialog != nullptr);
        auto* message = dialog->findChild<QLabel*>(QStringLiteral("设置提示"));
        QVERIFY2(message->text().contains(QStringLiteral("not a regular file")), qPrintable(message->text()));
        QCOMPARE(field(dialog, "hosts.search")->text(), QStringLiteral("127.0.0.1:28380"));
    }

    void fileThatIsNotTomlIsNeverWrittenOver() {
        const QByteArray broken = "[hosts]\nsearch = \"unclosed\nmy notes\n";
        writeFile(home_->settingsFile(), broken);
        AppHarness app(velmora::app::testing::unreachableHosts());
        app.window().openSettings();
        SettingsDialog* dialog = openDialog();
        QVERIFY(dialog != nullptr);
        auto* message = dialog->findChild<QLabel*>(QStringLiteral("设置提示"));
        QVERIFY2(message->text().contains(QStringLiteral("第 2 行")), qPrintable(message->text()));

        // The typed host is valid, so the refusal to save can come only from the state of the
        // file.
        retype(field(dialog, "hosts.search"), QStringLiteral("127.0.0.1:3"));
        QVERIFY(!dialog->save());
        QVERIFY2(message->text().contains(QStringLiteral("不会改写它")), qPrintable(message->text()));
        // Compared byte for byte, so the user's notes and even the faulty line must be left as
        // they were.
        QCOMPARE(readFile(home_->settingsFile()), broken);
    }

private:
    // Held by pointer so that init() and cleanup() can replace it for each test, while the test
    // object itself lives through them all.
    std::unique_ptr<TemporaryHome> home_;
};

// Supplies a main() that creates the QApplication the widgets need and runs the private slots as
// tests, with init() and cleanup() around each.
QTEST_MAIN(SettingsDialogTest)
#include "settings_dialog_test.moc"
