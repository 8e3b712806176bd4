// The watch history in the program: an episode played and paused is recorded, a second program on the
// same data folder lists its title under 最近观看：, a click on it searches it, selects the episode and
// marks it watched, and a double-click resumes it where it was left, with the video in the page or in
// a frame from another origin. Recording switched off records nothing; clearing empties the group, and
// a title cleared while it plays stays cleared until it is played again.

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include <SQLiteCpp/Database.h>

#include "app/AppHarness.h"
#include "app/EpisodeList.h"
#include "app/LineWindow.h"
#include "app/RollerMenu.h"
#include "app/WatchHistory.h"
#include "app/web/HtmlView.h"
#include "app/web/PlayerControl.h"
#include "app/web/PlayerPage.h"
#include "library/DamagedLibrary.h"
#include "library/OpenLibrary.h"
#include "sample-portal/Portal.h"
#include "settings/Settings.h"

using velmora::app::EpisodeList;
using velmora::app::MainWindow;
using velmora::app::PlayerControl;
using velmora::app::RollerMenu;
using velmora::app::WatchHistory;
using velmora::app::testing::AppHarness;
using velmora::app::testing::kLoadTimeoutMs;
using velmora::app::testing::TestPortal;

namespace {

const QString kTitle = QStringLiteral("机关猫少女");
constexpr int kRows = 12;
constexpr int kRow = 3;  // label "4"

void clickRecentTitle(AppHarness& app, int item) {
    RollerMenu* menu = app.menu();
    menu->setCurrentIndex(MainWindow::kRecentGroup);
    QTableView* view = menu->groupView(MainWindow::kRecentGroup);
    const QRect rect = view->visualRect(view->model()->index(item, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
}

void useLine(AppHarness& app, int line) {
    if (line != 0) {
        AppHarness::confirmLine(app.openLineWindow(), line);
    }
}

}  // namespace

class WatchHistoryTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        folder_ = std::make_unique<QTemporaryDir>();
        QVERIFY(folder_->isValid());
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"}) {
            const QString path = folder_->path() + QLatin1Char('/') + QString::fromLatin1(name).toLower();
            QVERIFY(QDir().mkpath(path));
            qputenv(name, path.toLocal8Bit());
        }
    }
    void cleanup() { folder_.reset(); }

    void resumeAfterRestart_data() {
        QTest::addColumn<int>("line");
        QTest::addColumn<bool>("topFrame");
        // Line 0 speaks HTTPS with a certificate the engine is not told to trust here.
        QTest::newRow("video in the page (主线路1)") << 1 << true;
        QTest::newRow("video in a cross-origin frame (备用线路2)") << velmora::portal::kFramedLine << false;
    }

    void resumeAfterRestart() {
        QFETCH(int, line);
        QFETCH(bool, topFrame);
        {
            AppHarness app(portal_.hosts());
            useLine(app, line);
            app.typeAndSearch(kTitle);
            QTRY_COMPARE_WITH_TIMEOUT(app.episodes()->rowCount(), kRows, kLoadTimeoutMs);
            app.doubleClickRow(kRow);
            PlayerControl& control = app.playerControl();
            QTRY_VERIFY_WITH_TIMEOUT(control.hasVideo() && !control.state().paused, kLoadTimeoutMs);
            QCOMPARE(control.state().duration, 600.0);
            QCOMPARE(control.state().topFrame, topFrame);
            QVERIFY(app.episodes()->isWatched(kRow));

            control.seek(123);
            QTRY_VERIFY_WITH_TIMEOUT(control.state().position >= 123 && control.state().position < 125,
                                     kLoadTimeoutMs);
            control.pause();
            QTRY_VERIFY_WITH_TIMEOUT(control.state().paused, kLoadTimeoutMs);
        }

        AppHarness app(portal_.hosts());
        RollerMenu* menu = app.menu();
        QTRY_COMPARE_WITH_TIMEOUT(menu->itemCount(MainWindow::kRecentGroup), 1, kLoadTimeoutMs);
        QCOMPARE(menu->itemText(MainWindow::kRecentGroup, 0), kTitle);
        useLine(app, line);

        clickRecentTitle(app, 0);
        QTRY_COMPARE_WITH_TIMEOUT(app.episodes()->rowCount(), kRows, kLoadTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(app.episodes()->selectedRow(), kRow, kLoadTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(app.episodes()->isWatched(kRow), kLoadTimeoutMs);
        QVERIFY(!app.episodes()->isWatched(kRow - 1));
        QCOMPARE(app.episodes()->cellText(kRow, 0), QStringLiteral("4"));

        PlayerControl& control = app.playerControl();
        QList<double> seeks;
        connect(&control, &PlayerControl::stateReported, this,
                [&seeks](const velmora::app::VideoState& state) {
                    if (state.event == QLatin1String("seeked")) {
                        seeks.append(state.position);
                    }
                });
        app.doubleClickRow(kRow);
        QTRY_COMPARE_WITH_TIMEOUT(app.statusText(), QStringLiteral("从 2:03 继续播放第 4 集"),
                                  kLoadTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(seeks.size(), 1, kLoadTimeoutMs);
        QVERIFY2(seeks.front() >= 123 && seeks.front() < 124, qPrintable(QString::number(seeks.front())));
        QCOMPARE(control.state().topFrame, topFrame);
    }

    // Switched off, playing records nothing: the next program lists no title.
    void recordingOffRecordsNothing() {
        {
            AppHarness app(portal_.hosts());
            QTRY_VERIFY_WITH_TIMEOUT(app.window().history().available(), kLoadTimeoutMs);
            app.window().setHistoryRecording(false);
            useLine(app, 1);
            app.typeAndSearch(kTitle);
            QTRY_COMPARE_WITH_TIMEOUT(app.episodes()->rowCount(), kRows, kLoadTimeoutMs);
            app.doubleClickRow(kRow);
            PlayerControl& control = app.playerControl();
            QTRY_VERIFY_WITH_TIMEOUT(control.hasVideo() && control.state().position > 0.5, kLoadTimeoutMs);
            control.pause();
            QTRY_VERIFY_WITH_TIMEOUT(control.state().paused, kLoadTimeoutMs);
            QVERIFY(!app.episodes()->isWatched(kRow));
        }
        AppHarness app(portal_.hosts());
        QTRY_VERIFY_WITH_TIMEOUT(app.window().history().available(), kLoadTimeoutMs);
        // The group is filled by a read queued at the open; one more read queued after it answers
        // after it, so the group is final by then.
        QSignalSpy cleared(&app.window().history(), &velmora::app::WatchHistory::cleared);
        app.window().clearHistoryTitle("no such title");
        QVERIFY(cleared.wait(kLoadTimeoutMs));
        QCOMPARE(app.menu()->itemCount(MainWindow::kRecentGroup), 0);
    }

    // The window's switch is the settings' history.record: switched off there, the settings file says so
    // for the next start; values saved from 设置 with record = true switch it on again.
    void recordingSwitchIsTheSetting() {
        AppHarness app(portal_.hosts());
        QTRY_VERIFY_WITH_TIMEOUT(app.window().history().available(), kLoadTimeoutMs);
        QVERIFY(app.window().history().recording());
        app.window().setHistoryRecording(false);
        QVERIFY(!app.window().history().recording());
        QFile file(folder_->path() + QStringLiteral("/xdg_config_home/velmora/velmora.toml"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        QVERIFY2(text.contains(QStringLiteral("[history]\nrecord = false")), qPrintable(text));

        velmora::settings::Settings values;
        values.hosts = portal_.hosts();
        values.recordHistory = true;
        app.window().applySettings(values);
        QVERIFY(app.window().history().recording());
    }

    // A file that is no database is moved aside, the status line says so, and history works on a new
    // file; a data folder that cannot be made, a file of a newer release and a file of ours with
    // damaged pages leave history off for the run, with the reason.
    void startUpNotices_data() {
        QTest::addColumn<QString>("blocker");  // what is put where the file or its folder should be
        QTest::addColumn<QString>("kind");     // garbage bytes, or a library made newer or damaged
        QTest::addColumn<bool>("available");
        QTest::addColumn<QString>("noticeHas");
        QTest::newRow("corrupt file") << "velmora/library.sqlite3"
                                      << "garbage" << true << "library.sqlite3.corrupt-";
        QTest::newRow("folder is a file") << "velmora"
                                          << "garbage" << false << "cannot make the folder";
        QTest::newRow("newer schema") << "velmora/library.sqlite3"
                                      << "newer" << false << "made by a newer version of Velmora";
        QTest::newRow("damaged pages") << "velmora/library.sqlite3"
                                       << "damaged" << false << "观看记录文件已损坏，本次不记录";
    }

    void startUpNotices() {
        QFETCH(QString, blocker);
        QFETCH(QString, kind);
        QFETCH(bool, available);
        QFETCH(QString, noticeHas);
        const QString data = qEnvironmentVariable("XDG_DATA_HOME");
        QVERIFY(QDir().mkpath(data + QStringLiteral("/velmora")) || blocker == QLatin1String("velmora"));
        if (blocker == QLatin1String("velmora")) {
            QVERIFY(QDir(data + QStringLiteral("/velmora")).removeRecursively());
        }
        const std::filesystem::path path = (data + QLatin1Char('/') + blocker).toStdString();
        if (kind == QLatin1String("damaged")) {
            QCOMPARE(velmora::library::test::makeDamagedLibrary(path), std::string());
        } else if (kind == QLatin1String("newer")) {
            QVERIFY(velmora::library::openLibrary(path).library != nullptr);
            SQLite::Database(path.string(), SQLite::OPEN_READWRITE).exec("PRAGMA user_version = 99");
        } else {
            QFile file(QString::fromStdString(path.string()));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(4096, 'x'));
        }

        AppHarness app(portal_.hosts());
        QTRY_VERIFY_WITH_TIMEOUT(app.statusText().contains(noticeHas), kLoadTimeoutMs);
        QCOMPARE(app.window().history().available(), available);
        const QString notice = app.statusText();
        // The program goes on: a search replaces the notice, which does not come back.
        useLine(app, 1);
        app.typeAndSearch(kTitle);
        QTRY_COMPARE_WITH_TIMEOUT(app.episodes()->rowCount(), kRows, kLoadTimeoutMs);
        QCOMPARE(app.statusText(), QStringLiteral("「机关猫少女」：找到 12 集"));
        app.doubleClickRow(kRow);
        QTRY_VERIFY_WITH_TIMEOUT(app.playerControl().hasVideo(), kLoadTimeoutMs);
        QCOMPARE(app.episodes()->isWatched(kRow), available);
        QVERIFY(app.statusText() != notice);
    }

    // Clearing one title or all of them empties the group without waiting in the window.
    void clearing() {
        AppHarness app(portal_.hosts());
        useLine(app, 1);
        app.typeAndSearch(kTitle);
        QTRY_COMPARE_WITH_TIMEOUT(app.episodes()->rowCount(), kRows, kLoadTimeoutMs);
        app.doubleClickRow(kRow);
        QTRY_COMPARE_WITH_TIMEOUT(app.menu()->itemCount(MainWindow::kRecentGroup), 1, kLoadTimeoutMs);
        PlayerControl& control = app.playerControl();
        control.pause();
        QTRY_VERIFY_WITH_TIMEOUT(control.state().paused, kLoadTimeoutMs);

        app.window().clearHistoryTitle(
            velmora::Text("\xBB\xFA\xB9\xD8\xC3\xA8\xC9\xD9\xC5\xAE"));  // GBK title
        QTRY_COMPARE_WITH_TIMEOUT(app.menu()->itemCount(MainWindow::kRecentGroup), 0, kLoadTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(!app.episodes()->isWatched(kRow), kLoadTimeoutMs);
    }

    // A title cleared while its episode plays stays cleared: neither the pause after the clear nor the
    // close records it again; a new double-click on the episode does.
    void clearedWhilePlaying_data() {
        QTest::addColumn<bool>("all");
        QTest::addColumn<QString>("then");  // "pause" or "close"
        QTest::newRow("the title, then a pause") << false << "pause";
        QTest::newRow("all titles, then the close") << true << "close";
    }

    void clearedWhilePlaying() {
        QFETCH(bool, all);
        QFETCH(QString, then);
        // Outlive the program, whose reports and answers set them.
        bool pauseReported = false;
        bool answered = false;
        {
            AppHarness app(portal_.hosts());
            useLine(app, 1);
            app.typeAndSearch(kTitle);
            QTRY_COMPARE_WITH_TIMEOUT(app.episodes()->rowCount(), kRows, kLoadTimeoutMs);
            app.doubleClickRow(kRow);
            QTRY_COMPARE_WITH_TIMEOUT(app.menu()->itemCount(MainWindow::kRecentGroup), 1, kLoadTimeoutMs);
            PlayerControl& control = app.playerControl();
            // Played on since its first record, so a pause or the close has a new position to record.
            QTRY_VERIFY_WITH_TIMEOUT(!control.state().paused && control.state().position > 0.5,
                                     kLoadTimeoutMs);

            WatchHistory& history = app.window().history();
            QSignalSpy cleared(&history, &WatchHistory::cleared);
            if (all) {
                app.window().clearHistory();
            } else {
                app.window().clearHistoryTitle(
                    velmora::Text("\xBB\xFA\xB9\xD8\xC3\xA8\xC9\xD9\xC5\xAE"));  // GBK title
            }
            QVERIFY(cleared.wait(kLoadTimeoutMs));
            if (then == QLatin1String("pause")) {
                connect(&control, &PlayerControl::stateReported, this,
                        [&pauseReported](const velmora::app::VideoState& state) {
                            pauseReported = pauseReported || state.event == QLatin1String("pause");
                        });
                control.pause();
                QTRY_VERIFY_WITH_TIMEOUT(pauseReported, kLoadTimeoutMs);
                // Queued after the pause's record and the group's refreshes, so answered after them.
                history.read<int>([](velmora::library::Library&) { return 0; },
                                  [&answered](int) { answered = true; });
                QTRY_VERIFY_WITH_TIMEOUT(answered, kLoadTimeoutMs);
                QCOMPARE(app.menu()->itemCount(MainWindow::kRecentGroup), 0);
                QVERIFY(!app.episodes()->isWatched(kRow));

                app.doubleClickRow(kRow);
                QTRY_COMPARE_WITH_TIMEOUT(app.menu()->itemCount(MainWindow::kRecentGroup), 1, kLoadTimeoutMs);
                QVERIFY(app.episodes()->isWatched(kRow));
                return;
            }
            // Still playing at the close, which records what plays as it stands.
            QVERIFY(!control.state().paused);
        }
        AppHarness app(portal_.hosts());
        QTRY_VERIFY_WITH_TIMEOUT(app.window().history().available(), kLoadTimeoutMs);
        QCOMPARE(app.menu()->itemCount(MainWindow::kRecentGroup), 0);
    }

private:
    TestPortal portal_;
    std::unique_ptr<QTemporaryDir> folder_;
};

QTEST_MAIN(WatchHistoryTest)
#include "watch_history_test.moc"
