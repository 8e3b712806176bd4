// The player keys on the real window: with the player focused by a double-click they reach the video,
// in the page or in a frame from another origin, once per press even where the page handles the same
// key; the status line tells each change; N and P play the neighbouring rows; a page without a video
// leaves them without effect and says so once.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <tuple>

#include "app/AppHarness.h"
#include "app/EpisodeList.h"
#include "app/PlayerPageDriving.h"
#include "app/StatusLine.h"
#include "app/playback/PlayerKeys.h"
#include "app/web/FullscreenController.h"
#include "app/web/HtmlView.h"
#include "app/web/PlayerControl.h"
#include "app/web/PlayerPage.h"
#include "sample-portal/Portal.h"
#include "settings/SettingsFile.h"

using velmora::app::PlayerControl;
using velmora::app::PlayerKey;
using velmora::app::PlayerPage;
using velmora::app::StatusLine;
using velmora::app::testing::AppHarness;
using velmora::app::testing::evaluate;
using velmora::app::testing::kLoadTimeoutMs;
using velmora::app::testing::TemporaryHome;
using velmora::app::testing::TestPortal;

namespace {

const QString kTitle = QStringLiteral("机关猫少女");
// The list must hold exactly this many rows after a search for kTitle before a row is
// double-clicked.
constexpr int kRows = 12;

// The key as the user presses it: to what holds the focus, in the main window or the fullscreen one.
void press(AppHarness& app, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // QApplication::focusWidget() follows the keyboard into whichever window is active, so the
    // lookup also works while the video has a window of its own. It is null when no window of the
    // program is active; the main window's remembered focus then takes the key.
    QWidget* target =
        QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : app.window().focusWidget();
    // The check macros leave by a plain return, so a helper that uses them has to return void, and
    // a failure here ends press() but not the test that called it.
    QVERIFY(target != nullptr);
    QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
}

void playOnLine(AppHarness& app, int line, int row) {
    if (line != 0) {
        AppHarness::confirmLine(app.openLineWindow(), line);
    }
    // The line window stays open after a choice and may be the active one, so the main window is
    // activated again before it is typed into.
    app.window().activateWindow();
    app.typeAndSearch(kTitle);
    QTRY_COMPARE_WITH_TIMEOUT(app.episodes()->rowCount(), kRows, kLoadTimeoutMs);
    app.doubleClickRow(row);
}

// A seek the test makes itself, done once the video has reported its end ("seeked"): a key pressed while
// that report is still on its way would take it for its own.
bool seekAndWaitForItsReport(PlayerControl& control, double position) {
    bool seeked = false;
    const QMetaObject::Connection watch =
        QObject::connect(&control, &PlayerControl::stateReported, [&](const velmora::app::VideoState& state) {
            seeked = seeked || (state.event == QLatin1String("seeked") && state.position == position);
        });
    control.seek(position);
    const bool reported = QTest::qWaitFor([&] { return seeked; }, kLoadTimeoutMs);
    QObject::disconnect(watch);
    return reported;
}

// Asks the window, not the application, so the answer does not depend on the window being active.
// Focus may sit on the player or on a widget inside it; both count.
bool playerHasFocus(AppHarness& app) {
    QWidget* focus = app.window().focusWidget();
    return focus != nullptr && (focus == app.player() || app.player()->isAncestorOf(focus));
}

}  // namespace

class PlayerKeysTest : public QObject {
    Q_OBJECT

private slots:
    void keyTable_data() {
        QTest::addColumn<int>("key");
        // Modifiers travel as a plain int and become Qt::KeyboardModifiers again in keyTable().
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<PlayerKey>("action");
        const int none = Qt::NoModifier;
        const int shift = Qt::ShiftModifier;
        const int ctrl = Qt::ControlModifier;
        // The rows also fix how modifiers count: Ctrl+[ marks the opening's end where a bare [
        // slows down, the keypad flag makes no difference, and Ctrl+Left gives None instead of
        // falling back to Back.
        const std::tuple<const char*, int, int, PlayerKey> rows[] = {
            {"Space", Qt::Key_Space, none, PlayerKey::PlayPause},
            {"Left", Qt::Key_Left, none, PlayerKey::Back},
            {"Right", Qt::Key_Right, none, PlayerKey::Forward},
            {"Shift+Left", Qt::Key_Left, shift, PlayerKey::BackOpening},
            {"Shift+Right", Qt::Key_Right, shift, PlayerKey::ForwardOpening},
            {"Up", Qt::Key_Up, none, PlayerKey::VolumeUp},
            {"Down", Qt::Key_Down, none, PlayerKey::VolumeDown},
            {"F", Qt::Key_F, none, PlayerKey::Fullscreen},
            {"N", Qt::Key_N, none, PlayerKey::NextEpisode},
            {"P", Qt::Key_P, none, PlayerKey::PreviousEpisode},
            {"[", Qt::Key_BracketLeft, none, PlayerKey::Slower},
            {"]", Qt::Key_BracketRight, none, PlayerKey::Faster},
            {"Backspace", Qt::Key_Backspace, none, PlayerKey::NormalSpeed},
            {"Ctrl+[", Qt::Key_BracketLeft, ctrl, PlayerKey::MarkOpeningEnd},
            {"Ctrl+]", Qt::Key_BracketRight, ctrl, PlayerKey::MarkEndingStart},
            {"Ctrl+Backspace", Qt::Key_Backspace, ctrl, PlayerKey::ClearMarks},
            {"keypad Left", Qt::Key_Left, static_cast<int>(Qt::KeypadModifier), PlayerKey::Back},
            {"Ctrl+Left is not ours", Qt::Key_Left, ctrl, PlayerKey::None},
            {"Alt+F is not ours", Qt::Key_F, static_cast<int>(Qt::AltModifier), PlayerKey::None},
            {"Ctrl+Space is not ours", Qt::Key_Space, ctrl, PlayerKey::None},
            {"Tab is not ours", Qt::Key_Tab, none, PlayerKey::None},
            {"Esc is not a player key", Qt::Key_Escape, none, PlayerKey::None},
        };
        for (const auto& [name, key, modifiers, action] : rows) {
            QTest::newRow(name) << key << modifiers << action;
        }
    }

    void keyTable() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(PlayerKey, action);
        QCOMPARE(velmora::app::playerKeyFor(key, Qt::KeyboardModifiers(modifiers)), action);
    }

    void keysReachTheVideo_data() {
        QTest::addColumn<int>("line");
        QTest::addColumn<bool>("topFrame");
        QTest::newRow("video in the page (主线路1)") << 1 << true;
        QTest::newRow("video in a cross-origin frame (备用线路2)") << velmora::portal::kFramedLine << false;
    }

    void keysReachTheVideo() {
        QFETCH(int, line);
        QFETCH(bool, topFrame);
        const TemporaryHome home;
        AppHarness app(portal_.hosts());
        playOnLine(app, line, 0);
        QTRY_VERIFY_WITH_TIMEOUT(playerHasFocus(app), kLoadTimeoutMs);
        PlayerControl& control = app.playerControl();
        QTRY_VERIFY_WITH_TIMEOUT(control.hasVideo() && !control.state().paused, kLoadTimeoutMs);
        QCOMPARE(control.state().topFrame, topFrame);
        // The page's own Space handler, as real players have: it would undo our pause.
        QWebEnginePage* page = app.player()->page();
        QCOMPARE(evaluate(page, QStringLiteral(R"JS(
            window.pageKeys = 0;
            addEventListener('keydown', (e) => {
              if (e.key !== ' ') return;
              ++window.pageKeys;
              const v = document.querySelector('video');
              if (v) v.paused ? v.play() : v.pause();
            });
            'ok')JS")),
                 QVariant(QStringLiteral("ok")));

        press(app, Qt::Key_Space);
        QTRY_COMPARE_WITH_TIMEOUT(app.statusText(), QStringLiteral("已暂停"), kLoadTimeoutMs);
        QVERIFY(control.state().paused);
        QCOMPARE(evaluate(page, QStringLiteral("window.pageKeys")).toInt(), 0);

        QVERIFY(seekAndWaitForItsReport(control, 100));
        const std::tuple<int, Qt::KeyboardModifiers, double, const char*> seeks[] = {
            {Qt::Key_Right, Qt::NoModifier, 105, "跳到 1:45"},
            {Qt::Key_Right, Qt::ShiftModifier, 190, "跳到 3:10"},
            {Qt::Key_Left, Qt::ShiftModifier, 105, "跳到 1:45"},
            {Qt::Key_Left, Qt::NoModifier, 100, "跳到 1:40"},
        };
        for (const auto& [key, modifiers, position, text] : seeks) {
            press(app, key, modifiers);
            QTRY_COMPARE_WITH_TIMEOUT(app.statusText(), QString::fromUtf8(text), kLoadTimeoutMs);
            QCOMPARE(control.state().position, position);
        }

        const std::tuple<int, double, const char*> rates[] = {
            {Qt::Key_BracketRight, 1.25, "倍速 1.25×"}, {Qt::Key_BracketRight, 1.5, "倍速 1.5×"},
            {Qt::Key_Backspace, 1, "倍速 1×"},          {Qt::Key_BracketLeft, 0.75, "倍速 0.75×"},
            {Qt::Key_BracketLeft, 0.5, "倍速 0.5×"},    {Qt::Key_Backspace, 1, "倍速 1×"},
        };
        for (const auto& [key, rate, text] : rates) {
            press(app, key);
            QTRY_COMPARE_WITH_TIMEOUT(app.statusText(), QString::fromUtf8(text), kLoadTimeoutMs);
            QCOMPARE(control.state().rate, rate);
        }

        press(app, Qt::Key_Down);
        QTRY_COMPARE_WITH_TIMEOUT(app.statusText(), QStringLiteral("音量 90%"), kLoadTimeoutMs);
        press(app, Qt::Key_Up);
        QTRY_COMPARE_WITH_TIMEOUT(app.statusText(), QStringLiteral("音量 100%"), kLoadTimeoutMs);

        // The keys reach the video while it fills the screen too.
        auto& fullscreen = static_cast<PlayerPage*>(page)->fullscreen();
        press(app, Qt::Key_F);
        QTRY_VERIFY_WITH_TIMEOUT(fullscreen.isFullscreen(), kLoadTimeoutMs);
        press(app, Qt::Key_Space);
        QTRY_COMPARE_WITH_TIMEOUT(app.statusText(), QStringLiteral("继续播放"), kLoadTimeoutMs);
        QVERIFY(!control.state().paused);
        press(app, Qt::Key_F);
        QTRY_VERIFY_WITH_TIMEOUT(!fullscreen.isFullscreen(), kLoadTimeoutMs);

        const QString lineName = line == 1 ? QStringLiteral("主线路1") : QStringLiteral("备用线路2");
        press(app, Qt::Key_N);
        QTRY_COMPARE_WITH_TIMEOUT(app.statusText(), QStringLiteral("正在用%1播放第 2 集").arg(lineName),
                                  kLoadTimeoutMs);
        QCOMPARE(app.episodes()->selectedRow(), 1);
        press(app, Qt::Key_P);
        QTRY_COMPARE_WITH_TIMEOUT(app.statusText(), QStringLiteral("正在用%1播放第 1 集").arg(lineName),
                                  kLoadTimeoutMs);
        press(app, Qt::Key_P);
        QTRY_COMPARE_WITH_TIMEOUT(app.statusText(), QStringLiteral("已是第一集"), kLoadTimeoutMs);
        QCOMPARE(app.episodes()->selectedRow(), 0);
    }

    // [keys] in velmora.toml rebinds on the real window: L seeks forward and Right, given to nothing, is
    // left to the page; a bad entry is told on the status line with its line, and its command keeps its
    // default key (Space still pauses).
    void keysReboundInTheSettingsFile() {
        const TemporaryHome home;
        QDir().mkpath(QFileInfo(home.settingsFile()).path());
        QFile file(home.settingsFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[keys]\nseek_forward = \"L\"\nplay_pause = \"Spcae\"\n");
        file.close();
        AppHarness app(portal_.hosts());
        // As the program starts: the file's values over the sample portal's hosts, its problem told.
        const velmora::settings::LoadedSettings loaded =
            velmora::settings::loadSettings(home.settingsFile().toStdString());
        velmora::settings::Settings values = loaded.values;
        values.hosts = portal_.hosts();
        app.window().applySettings(values);
        app.window().reportSettingsProblem(
            QString::fromStdString(velmora::settings::describeProblem(loaded)));
        QCOMPARE(app.statusText(),
                 QStringLiteral("设置文件 %1 第 3 行：「keys.play_pause」不是能用的按键（如 "
                                "\"Right\"、\"Shift+N\"、\"Ctrl+[\"），已忽略这一项，用默认值")
                     .arg(home.settingsFile()));
        playOnLine(app, 1, 0);
        QTRY_VERIFY_WITH_TIMEOUT(playerHasFocus(app), kLoadTimeoutMs);
        PlayerControl& control = app.playerControl();
        QTRY_VERIFY_WITH_TIMEOUT(control.hasVideo() && !control.state().paused, kLoadTimeoutMs);
        press(app, Qt::Key_Space);
        QTRY_COMPARE_WITH_TIMEOUT(app.statusText(), QStringLiteral("已暂停"), kLoadTimeoutMs);
        QVERIFY(seekAndWaitForItsReport(control, 100));
        press(app, Qt::Key_L);
        QTRY_COMPARE_WITH_TIMEOUT(app.statusText(), QStringLiteral("跳到 1:45"), kLoadTimeoutMs);
        QCOMPARE(control.state().position, 105.0);
        // Right is no key of ours now; the page's own handling (none in the sample player) is all.
        press(app, Qt::Key_Right);
        press(app, Qt::Key_L);
        QTRY_COMPARE_WITH_TIMEOUT(control.state().position, 110.0, kLoadTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(app.statusText(), QStringLiteral("跳到 1:50"), kLoadTimeoutMs);
    }

    // The keys belong to a field of the page while the user types in it.
    void typingInThePageKeepsTheKeys() {
        const TemporaryHome home;
        AppHarness app(portal_.hosts());
        playOnLine(app, 1, 0);
        PlayerControl& control = app.playerControl();
        QTRY_VERIFY_WITH_TIMEOUT(control.hasVideo() && !control.state().paused, kLoadTimeoutMs);
        QWebEnginePage* page = app.player()->page();
        evaluate(page, QStringLiteral("const f = document.createElement('input'); f.id = 'say';"
                                      "document.body.appendChild(f); f.focus(); 1"));
        // The keys are released to the page only once the control knows a field is being edited;
        // pressed earlier, N would start the next episode.
        QTRY_VERIFY_WITH_TIMEOUT(control.editing(), kLoadTimeoutMs);
        // Both are player keys with a visible effect, a changed row and a pause, so a key taken by
        // mistake shows in the checks below.
        press(app, Qt::Key_N);
        press(app, Qt::Key_Space);
        // Lower-case because N is pressed without Shift; the trailing blank is the Space.
        QTRY_COMPARE_WITH_TIMEOUT(evaluate(page, QStringLiteral("document.getElementById('say').value")),
                                  QVariant(QStringLiteral("n ")), kLoadTimeoutMs);
        QVERIFY(!control.state().paused);
        QCOMPARE(app.episodes()->selectedRow(), 0);
    }

    // A line whose page has no video: the keys change nothing and say so once.
    void noVideoSaysSoOnce() {
        velmora::hosts::HostConfig hosts = portal_.hosts();
        // The portal's own /index.php is its search page: a page without a player.
        hosts.lineHosts.at(1) = portal_.portal().host();
        const TemporaryHome home;
        AppHarness app(hosts);
        playOnLine(app, 1, 0);
        QTRY_VERIFY_WITH_TIMEOUT(playerHasFocus(app), kLoadTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(!app.player()->page()->isLoading() &&
                                     app.player()->page()->url().path() == QStringLiteral("/index.php"),
                                 kLoadTimeoutMs);
        press(app, Qt::Key_Space);
        QTRY_COMPARE_WITH_TIMEOUT(app.statusText(), QStringLiteral("播放页面里没有找到视频，按键不起作用"),
                                  kLoadTimeoutMs);
        app.window().findChild<StatusLine*>(QStringLiteral("状态栏1"))->setStatus(QStringLiteral("x"));
        press(app, Qt::Key_Right);
        QCOMPARE(app.statusText(), QStringLiteral("x"));
    }

private:
    // Shared by all tests of the run, while windows are made afresh in each.
    TestPortal portal_;
};

// Real widgets need a QApplication, which this macro creates before the tests run.
QTEST_MAIN(PlayerKeysTest)
#include "player_keys_test.moc"
