// Keeping on watching, on the real window against the sample portal's lines: at an episode's end the
// next row plays after a countdown (and each way of cancelling it holds it back), the last row says so,
// the switch in the settings turns it off; a line that is down, answers 502 or 404, shows no video or
// fails TLS hands the episode to the next line without changing the user's line; a title's opening and
// ending marks are kept and used by its later episodes.

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <memory>
#include <optional>

#include "app/AppHarness.h"
#include "app/EpisodeList.h"
#include "app/PlaybackLineTable.h"
#include "app/PlayerPageDriving.h"
#include "app/WatchHistory.h"
#include "app/home/HomeView.h"
#include "app/playback/NextEpisodeCountdown.h"
#include "app/playback/PlaybackWatch.h"
#include "app/web/HtmlView.h"
#include "app/web/PlayerControl.h"
#include "app/web/PlayerPage.h"
#include "app/web/WebText.h"
#include "library/Library.h"
#include "sample-portal/Portal.h"

using velmora::app::NextEpisodeCountdown;
using velmora::app::PlaybackWatch;
using velmora::app::PlayerControl;
using velmora::app::testing::AppHarness;
using velmora::app::testing::evaluate;
using velmora::app::testing::kLoadTimeoutMs;
using velmora::app::testing::TemporaryHome;
using velmora::app::testing::TestPortal;
using velmora::portal::kDemoLineBehaviours;

namespace {

const QString kTitle = QStringLiteral("机关猫少女");
constexpr int kRows = 12;
constexpr int kDownLine = 3;
constexpr int kShortLine = 5;

NextEpisodeCountdown& countdownOf(AppHarness& app) {
    return *app.window().findChild<NextEpisodeCountdown*>();
}

void useCountdown(AppHarness& app, bool on, int seconds) {
    velmora::settings::Settings settings = app.window().settings();
    settings.nextEpisode = on;
    settings.nextEpisodeCountdown = seconds;
    app.window().applySettings(settings);
}

void searchOnLine(AppHarness& app, int line) {
    if (line != 0) {
        AppHarness::confirmLine(app.openLineWindow(), line);
    }
    app.window().activateWindow();
    app.typeAndSearch(kTitle);
    QTRY_COMPARE_WITH_TIMEOUT(app.episodes()->rowCount(), kRows, kLoadTimeoutMs);
}

// Plays row and sends its video to half a second before its end.
void playToTheEnd(AppHarness& app, int row) {
    app.doubleClickRow(row);
    PlayerControl& control = app.playerControl();
    QTRY_VERIFY_WITH_TIMEOUT(control.hasVideo() && control.state().duration > 0, kLoadTimeoutMs);
    control.seek(control.state().duration - 0.5);
}

// The line of the library's most recent record; -1 for none.
int lastRecordedLine(AppHarness& app) {
    auto line = std::make_shared<std::optional<int>>();
    app.window().history().read<int>(
        [](velmora::library::Library& library) {
            const auto records = library.history(1);
            return records.empty() ? -1 : records.front().line;
        },
        [line](int answer) { *line = answer; });
    return QTest::qWaitFor([&line] { return line->has_value(); }, kLoadTimeoutMs) ? **line : -1;
}

// 1 when the library has the episode as finished, 0 when unfinished, -1 when it has no record.
int finishedOf(AppHarness& app, const QString& title, const QString& label) {
    auto finished = std::make_shared<std::optional<int>>();
    app.window().history().read<int>(
        [title = velmora::app::qStringToGbk(title),
         label = velmora::app::qStringToGbk(label)](velmora::library::Library& library) {
            const auto record = library.episode(title, label);
            return record ? static_cast<int>(record->finished) : -1;
        },
        [finished](int answer) { *finished = answer; });
    return QTest::qWaitFor([&finished] { return finished->has_value(); }, kLoadTimeoutMs) ? **finished : -2;
}

// A title's marks as the library holds them; -1 for a mark not set.
std::pair<double, double> marksOf(AppHarness& app, const QString& title) {
    auto marks = std::make_shared<std::optional<std::pair<double, double>>>();
    app.window().history().read<std::pair<double, double>>(
        [title = velmora::app::qStringToGbk(title)](velmora::library::Library& library) {
            const velmora::library::TitleMarks held = library.marks(title);
            return std::make_pair(held.openingEnd.value_or(-1), held.endingStart.value_or(-1));
        },
        [marks](std::pair<double, double> answer) { *marks = answer; });
    return QTest::qWaitFor([&marks] { return marks->has_value(); }, kLoadTimeoutMs)
               ? **marks
               : std::make_pair(-2.0, -2.0);
}

}  // namespace

class KeepWatchingTest : public QObject {
    Q_OBJECT

private slots:
    void nextEpisodePlaysAfterTheCountdown() {
        const TemporaryHome home;
        AppHarness app(portal_.hosts());
        useCountdown(app, true, 1);
        searchOnLine(app, kShortLine);
        const QString prefix = app.prefixBox()->text();
        playToTheEnd(app, 0);
        QTRY_COMPARE_WITH_TIMEOUT(app.statusText(), QStringLiteral("1 秒后播放第 2 集（Esc 取消）"),
                                  kLoadTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(app.statusText(), QStringLiteral("正在用备用线路1播放第 2 集"),
                                  kLoadTimeoutMs);
        QCOMPARE(app.episodes()->selectedRow(), 1);
        QCOMPARE(app.player()->addressText(), prefix + app.episodes()->cellText(1, 1));
        // Played to its own end, the short video moves on too.
        QTRY_COMPARE_WITH_TIMEOUT(app.statusText(), QStringLiteral("正在用备用线路1播放第 3 集"),
                                  kLoadTimeoutMs);
    }

    // A page that starts its short video again after its end (twice here) counts down once: the
    // countdown is the episode's, not each end's.
    void aVideoThatRestartsItselfCountsDownOnce() {
        const TemporaryHome home;
        AppHarness app(portal_.hosts());
        useCountdown(app, true, 30);
        searchOnLine(app, kShortLine);
        app.doubleClickRow(0);
        PlayerControl& control = app.playerControl();
        QTRY_VERIFY_WITH_TIMEOUT(control.hasVideo() && control.state().duration > 0, kLoadTimeoutMs);
        QSignalSpy ticks(&countdownOf(app), &NextEpisodeCountdown::ticked);
        QCOMPARE(evaluate(app.player()->page(), QStringLiteral(R"JS(
            window.ends = 0;
            const v = document.querySelector('video');
            v.addEventListener('ended', () => {
              if (++window.ends < 3) { v.currentTime = v.duration - 0.3; v.play(); }
            });
            'ok')JS")),
                 QVariant(QStringLiteral("ok")));
        control.seek(control.state().duration - 0.5);
        QTRY_COMPARE_WITH_TIMEOUT(evaluate(app.player()->page(), QStringLiteral("window.ends")).toInt(), 3,
                                  kLoadTimeoutMs);
        // The third end's report is in: the element has stayed ended since.
        QTRY_VERIFY_WITH_TIMEOUT(control.state().ended, kLoadTimeoutMs);
        QVERIFY(countdownOf(app).running());
        // 30, then a second less each tick: never back up to 30.
        QVERIFY(!ticks.isEmpty());
        QCOMPARE(ticks.first().at(1).toInt(), 30);
        for (qsizetype index = 1; index < ticks.size(); ++index) {
            QCOMPARE(ticks.at(index).at(1).toInt(), 30 - static_cast<int>(index));
        }
    }

    void eachCancelHoldsTheNextEpisodeBack_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("status");
        QTest::newRow("Esc") << QStringLiteral("esc") << QStringLiteral("已取消自动播放下一集");
        QTest::newRow("a click in the list")
            << QStringLiteral("click") << QStringLiteral("已取消自动播放下一集");
        QTest::newRow("a new search") << QStringLiteral("search") << QStringLiteral("正在搜索「纸鸢」…");
        QTest::newRow("a double-click")
            << QStringLiteral("double-click") << QStringLiteral("正在用备用线路1播放第 6 集");
    }

    void eachCancelHoldsTheNextEpisodeBack() {
        QFETCH(QString, how);
        QFETCH(QString, status);
        const TemporaryHome home;
        AppHarness app(portal_.hosts());
        useCountdown(app, true, 30);
        searchOnLine(app, kShortLine);
        playToTheEnd(app, 0);
        QTRY_COMPARE_WITH_TIMEOUT(app.statusText(), QStringLiteral("30 秒后播放第 2 集（Esc 取消）"),
                                  kLoadTimeoutMs);
        QVERIFY(countdownOf(app).running());
        if (how == QLatin1String("esc")) {
            QTest::keyClick(app.window().focusWidget(), Qt::Key_Escape);
        } else if (how == QLatin1String("click")) {
            QTest::mouseClick(app.episodes()->viewport(), Qt::LeftButton, {},
                              app.episodes()->visualItemRect(app.episodes()->topLevelItem(3)).center());
        } else if (how == QLatin1String("search")) {
            app.typeAndSearch(QStringLiteral("纸鸢"));
        } else {
            app.doubleClickRow(5);
        }
        QVERIFY(!countdownOf(app).running());
        QCOMPARE(app.statusText(), status);
    }

    void lastRowAndSwitchedOff() {
        const TemporaryHome home;
        AppHarness app(portal_.hosts());
        useCountdown(app, true, 1);
        searchOnLine(app, kShortLine);
        playToTheEnd(app, kRows - 1);
        QTRY_COMPARE_WITH_TIMEOUT(app.statusText(), QStringLiteral("已是最后一集"), kLoadTimeoutMs);
        // The ended episode stays in view, its row marked, until the user stops, searches or plays on.
        QVERIFY(!app.window().home().isVisible());
        QCOMPARE(app.window().findChild<velmora::app::EpisodeList*>()->playingRow(), kRows - 1);

        useCountdown(app, false, 1);
        PlayerControl& control = app.playerControl();
        bool ended = false;
        connect(&control, &PlayerControl::stateReported, this,
                [&ended](const velmora::app::VideoState& state) { ended = ended || state.ended; });
        playToTheEnd(app, 0);
        QTRY_VERIFY_WITH_TIMEOUT(ended, kLoadTimeoutMs);
        QVERIFY(!countdownOf(app).running());
        QCOMPARE(app.statusText(), QStringLiteral("正在用备用线路1播放第 1 集"));
    }

    // Down, then 502: the episode goes on to 备用线路1, the user's line stays 主线路3, and the history
    // records the line that played.
    void deadLinesHandTheEpisodeOn() {
        const TemporaryHome home;
        AppHarness app(portal_.hosts());
        searchOnLine(app, kDownLine);
        const QString chosen = app.prefixBox()->text();
        // The portal serves every test of this program: its counts go on from earlier ones.
        const std::size_t badGatewayBefore = portal_.portal().linePageRequestCount(4);
        const std::size_t shortBefore = portal_.portal().linePageRequestCount(kShortLine);
        app.doubleClickRow(2);
        QTRY_COMPARE_WITH_TIMEOUT(app.statusText(), QStringLiteral("主线路4打不开，改用备用线路1"),
                                  kLoadTimeoutMs);
        PlayerControl& control = app.playerControl();
        QTRY_VERIFY_WITH_TIMEOUT(control.hasVideo() && !control.state().paused, kLoadTimeoutMs);
        QCOMPARE(portal_.portal().linePageRequestCount(4), badGatewayBefore + 1);
        QCOMPARE(portal_.portal().linePageRequestCount(kShortLine), shortBefore + 1);
        QCOMPARE(app.prefixBox()->text(), chosen);

        control.pause();
        QTRY_VERIFY_WITH_TIMEOUT(control.state().paused, kLoadTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(lastRecordedLine(app), kShortLine, kLoadTimeoutMs);
    }

    // Fail-over moved the evening from 主线路3 to 备用线路1: the next episode starts there by itself,
    // without trying the dead lines again, while 编辑框2 keeps 主线路3 and a double-click starts there.
    void theNextEpisodeStartsOnTheLineThatPlayed() {
        const TemporaryHome home;
        AppHarness app(portal_.hosts());
        useCountdown(app, true, 0);
        searchOnLine(app, kDownLine);
        const QString chosen = app.prefixBox()->text();
        playToTheEnd(app, 0);
        QTRY_COMPARE_WITH_TIMEOUT(app.statusText(), QStringLiteral("正在用备用线路1播放第 2 集"),
                                  kLoadTimeoutMs);
        QCOMPARE(app.episodes()->selectedRow(), 1);
        QCOMPARE(app.player()->addressText(),
                 velmora::app::PlaybackLineTable(portal_.hosts()).prefix(kShortLine) +
                     app.episodes()->cellText(1, 1));
        QCOMPARE(app.prefixBox()->text(), chosen);

        app.doubleClickRow(3);
        QCOMPARE(app.player()->addressText(), chosen + app.episodes()->cellText(3, 1));
        QTRY_COMPARE_WITH_TIMEOUT(app.statusText(), QStringLiteral("主线路4打不开，改用备用线路1"),
                                  kLoadTimeoutMs);
    }

    void aFailingPageHandsItOn_data() {
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("noVideoLimitMs");
        QTest::addColumn<QString>("status");
        // The portal's own /index.php is its search page: loads, shows no player.
        QTest::newRow("no video") << 1 << 1500 << QStringLiteral("主线路1打不开，改用主线路2");
        // The portal has no /Common/: a 404 page with a body. With the no-video limit out of reach, only
        // the status moves it on: to line 0, whose certificate is not trusted here, then to line 1.
        QTest::newRow("HTTP 404") << velmora::portal::kFramedLine << 600000
                                  << QStringLiteral("主线路打不开，改用主线路1");
        // Line 0's certificate is not one the engine trusts here.
        QTest::newRow("TLS") << 0 << 600000 << QStringLiteral("主线路打不开，改用主线路1");
    }

    void aFailingPageHandsItOn() {
        QFETCH(int, line);
        QFETCH(int, noVideoLimitMs);
        QFETCH(QString, status);
        velmora::hosts::HostConfig hosts = portal_.hosts();
        if (line != 0) {
            hosts.lineHosts.at(static_cast<std::size_t>(line)) = portal_.portal().host();
        }
        const TemporaryHome home;
        AppHarness app(hosts);
        app.player()->findChild<PlaybackWatch*>()->setNoVideoLimit(std::chrono::milliseconds(noVideoLimitMs));
        searchOnLine(app, line);
        app.doubleClickRow(0);
        QTRY_COMPARE_WITH_TIMEOUT(app.statusText(), status, kLoadTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(app.playerControl().hasVideo(), kLoadTimeoutMs);
    }

    void noLineAnswers() {
        velmora::hosts::HostConfig hosts = portal_.hosts();
        hosts.lineHosts.fill("127.0.0.1:1");
        const TemporaryHome home;
        AppHarness app(hosts);
        searchOnLine(app, 2);
        app.doubleClickRow(0);
        QTRY_COMPARE_WITH_TIMEOUT(app.statusText(), QStringLiteral("七条线路都打不开，没能播放第 1 集"),
                                  kLoadTimeoutMs);
    }

    // Marked once, the opening is skipped and the ending moves on in the title's later episodes; cleared,
    // neither happens.
    void openingAndEndingMarks() {
        const TemporaryHome home;
        AppHarness app(portal_.hosts());
        useCountdown(app, true, 1);
        searchOnLine(app, 1);
        app.doubleClickRow(0);
        PlayerControl& control = app.playerControl();
        QTRY_VERIFY_WITH_TIMEOUT(control.hasVideo() && !control.state().paused, kLoadTimeoutMs);
        control.pause();
        control.seek(90);
        QTRY_COMPARE_WITH_TIMEOUT(control.state().position, 90.0, kLoadTimeoutMs);
        QTest::keyClick(app.window().focusWidget(), Qt::Key_BracketLeft, Qt::ControlModifier);
        QCOMPARE(app.statusText(), QStringLiteral("已记下：片头到 1:30 结束"));
        control.seek(300);
        QTRY_COMPARE_WITH_TIMEOUT(control.state().position, 300.0, kLoadTimeoutMs);
        QTest::keyClick(app.window().focusWidget(), Qt::Key_BracketRight, Qt::ControlModifier);
        QCOMPARE(app.statusText(), QStringLiteral("已记下：片尾从 5:00 开始"));

        QList<double> seeks;
        connect(&control, &PlayerControl::stateReported, this,
                [&seeks](const velmora::app::VideoState& state) {
                    if (state.event == QLatin1String("seeked")) {
                        seeks.append(state.position);
                    }
                });
        app.doubleClickRow(1);
        QTRY_COMPARE_WITH_TIMEOUT(app.statusText(), QStringLiteral("已跳过片头"), kLoadTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(seeks.size(), 1, kLoadTimeoutMs);
        // Playing on from the seek, the element may report a few milliseconds past it.
        QVERIFY2(seeks.front() >= 90 && seeks.front() < 91, qPrintable(QString::number(seeks.front())));
        control.seek(299);
        QTRY_COMPARE_WITH_TIMEOUT(app.statusText(), QStringLiteral("1 秒后播放第 3 集（Esc 取消）"),
                                  kLoadTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(app.episodes()->selectedRow(), 2, kLoadTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(app.statusText(), QStringLiteral("已跳过片头"), kLoadTimeoutMs);
        // Moved on at the ending mark, episode 2 counts as watched: it would start afresh.
        QTRY_COMPARE_WITH_TIMEOUT(finishedOf(app, kTitle, QStringLiteral("2")), 1, kLoadTimeoutMs);

        QTest::keyClick(app.window().focusWidget(), Qt::Key_Backspace, Qt::ControlModifier);
        QCOMPARE(app.statusText(), QStringLiteral("已清除这部片的片头片尾标记"));
        QTRY_VERIFY_WITH_TIMEOUT(marksOf(app, kTitle) == std::make_pair(-1.0, -1.0), kLoadTimeoutMs);
        seeks.clear();
        app.doubleClickRow(4);
        QTRY_VERIFY_WITH_TIMEOUT(control.hasVideo() && control.state().position > 1, kLoadTimeoutMs);
        QCOMPARE(app.statusText(), QStringLiteral("正在用主线路1播放第 5 集"));
        QVERIFY(seeks.isEmpty());
    }

private:
    TestPortal portal_{kDemoLineBehaviours};
};

QTEST_MAIN(KeepWatchingTest)
#include "keep_watching_test.moc"
