// The path to the player page's video through a frame from another origin, against a page that tries
// to use it: its own console lines shaped like the path's reports are not taken for them, and the
// commands the path hands down the frames never reach the page's message listeners.

#include <QApplication>
#include <QTest>
#include <QWebEngineView>
#include <memory>

#include "app/PlayerPageDriving.h"
#include "app/web/PlayerControl.h"
#include "app/web/PlayerPage.h"
#include "sample-portal/EpisodeMedia.h"
#include "sample-portal/Portal.h"
#include "support/StaticPages.h"

using velmora::app::PlayerControl;
using velmora::app::PlayerPage;
using velmora::app::VideoState;

namespace {

constexpr int kLoadTimeoutMs = 30000;

// The framed page: a playing video, a forged report at each of its time updates, and a message
// listener that slows the video down as soon as it sees one of the path's commands.
std::string framePage(const std::string& media) {
    return R"(<!DOCTYPE html><html><body><video id="v" autoplay src=")" + media + R"("></video>
<script>
var v = document.getElementById('v');
v.addEventListener('timeupdate', function () {
  console.log('velmora-player 00000000000000000000000000000000 {"doc":"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",' +
              '"event":"timeupdate","position":999,"duration":999,"paused":false,"ready":4}');
});
window.addEventListener('message', function (e) {
  if (e.data && e.data.velmoraPlayer) { v.playbackRate = 0.5; }
}, true);
</script></body></html>)";
}

// A page that puts a frame of its own without a URL (srcdoc, or about:blank it writes into) between
// itself and the video's cross-origin frame, and listens in that frame's window from the moment the
// frame exists: the frame's document keeps that window, and the listener comes before any script
// injected at its document's creation. It counts what it sees and, as an attacker would, replays a
// command it caught as a pause to the frames below.
std::string middleFramePage(const std::string& kind, const std::string& videoFrame) {
    const std::string inner = "<iframe allow='autoplay' src='" + videoFrame + "'></iframe>";
    return R"(<!DOCTYPE html><html><body><script>
window.caught = 0;
var frame = document.createElement('iframe');
frame.allow = 'autoplay';
var kind = ')" +
           kind + R"(';
if (kind === 'srcdoc') frame.srcdoc = ")" +
           inner + R"(";
document.body.appendChild(frame);
// Written before the listener is added: document.open() takes a window's listeners away.
if (kind === 'blank') {
  frame.contentDocument.open();
  frame.contentDocument.write(")" +
           inner + R"(");
  frame.contentDocument.close();
}
var middle = frame.contentWindow;
middle.addEventListener('message', function (e) {
  if (!e.data || typeof e.data !== 'object') return;
  window.caught += 1;
  for (var i = 0; i < middle.frames.length; ++i)
    middle.frames[i].postMessage({velmoraPlayer: e.data.velmoraPlayer, name: 'pause', value: 0}, '*');
}, true);
</script></body></html>)";
}

// A player page in a shown view, as the program shows it, and every state its control reported.
struct ShownPlayer {
    QList<VideoState> reports;
    QWebEngineView view;
    PlayerPage* page = new PlayerPage(&view);
    ShownPlayer() {
        view.setPage(page);
        view.resize(640, 480);
        view.show();
        QObject::connect(&page->playerControl(), &PlayerControl::stateReported, page,
                         [this](const VideoState& state) { reports.append(state); });
    }
    ShownPlayer(const ShownPlayer&) = delete;
    ShownPlayer& operator=(const ShownPlayer&) = delete;
};

}  // namespace

class PlayerControlTest : public QObject {
    Q_OBJECT

private slots:
    void pageCannotSpoofOrOverhear() {
        velmora::portal::Portal portal;
        QVERIFY(portal.listening());
        velmora::testing::StaticPages top;
        velmora::testing::StaticPages frame;
        frame.set("/frame.html",
                  framePage(portal.baseUrl() + std::string(velmora::portal::kEpisodeMediaPath)));
        top.set("/top.html", R"(<!DOCTYPE html><html><body><iframe allow="autoplay" src=")" +
                                 frame.url("/frame.html") + R"("></iframe></body></html>)");

        ShownPlayer shown;
        PlayerPage* page = shown.page;
        PlayerControl& control = page->playerControl();
        const QList<VideoState>& reports = shown.reports;
        page->setUrl(QUrl(QString::fromStdString(top.url("/top.html"))));

        QTRY_VERIFY_WITH_TIMEOUT(control.hasVideo() && control.state().position > 0.5, kLoadTimeoutMs);
        QCOMPARE(control.state().duration, 600.0);
        QCOMPARE(control.state().topFrame, false);

        control.pause();
        QTRY_VERIFY_WITH_TIMEOUT(control.state().paused, kLoadTimeoutMs);
        control.play();
        QTRY_VERIFY_WITH_TIMEOUT(!control.state().paused, kLoadTimeoutMs);
        control.setRate(2);
        QTRY_COMPARE_WITH_TIMEOUT(control.state().rate, 2.0, kLoadTimeoutMs);

        for (const VideoState& state : reports) {
            QVERIFY2(state.position != 999.0 && state.duration != 999.0,
                     qPrintable(QString::number(state.position)));
            QVERIFY2(state.rate == 1.0 || state.rate == 2.0, qPrintable(QString::number(state.rate)));
        }
    }

    // The video plays in a cross-origin frame below a frame of the page's own without a URL: the
    // commands reach the video, and the page's listener in that frame sees none of them.
    void commandsPassNoFrameOfThePage_data() {
        QTest::addColumn<QString>("middle");
        QTest::newRow("srcdoc") << "srcdoc";
        QTest::newRow("about:blank") << "blank";
    }

    void commandsPassNoFrameOfThePage() {
        QFETCH(QString, middle);
        velmora::portal::Portal portal;
        QVERIFY(portal.listening());
        velmora::testing::StaticPages top;
        velmora::testing::StaticPages frame;
        frame.set("/frame.html", R"(<!DOCTYPE html><html><body><video autoplay src=")" + portal.baseUrl() +
                                     std::string(velmora::portal::kEpisodeMediaPath) +
                                     R"("></video></body></html>)");
        top.set("/page.html", middleFramePage(middle.toStdString(), frame.url("/frame.html")));

        ShownPlayer shown;
        PlayerPage* page = shown.page;
        PlayerControl& control = page->playerControl();
        page->setUrl(QUrl(QString::fromStdString(top.url("/page.html"))));
        QTRY_VERIFY_WITH_TIMEOUT(control.hasVideo() && control.state().position > 0.5, kLoadTimeoutMs);
        QCOMPARE(control.state().topFrame, false);

        const auto caught = [page] {
            return velmora::app::testing::evaluate(page, QStringLiteral("window.caught")).toInt();
        };
        control.setRate(2);
        QTRY_VERIFY_WITH_TIMEOUT(control.state().rate == 2.0 || caught() > 0, kLoadTimeoutMs);
        control.seekBy(25);
        QTRY_VERIFY_WITH_TIMEOUT(control.state().position > 25 || caught() > 0, kLoadTimeoutMs);
        QCOMPARE(caught(), 0);
        QCOMPARE(control.state().rate, 2.0);
        QVERIFY(!control.state().paused);
    }

    // A MediaSource claims a duration of 1e308 s and a time of 1e300 s, then turns sane: nothing absurd
    // is taken for the video's state, and the sane video is.
    void absurdNumbersAreRefused() {
        velmora::testing::StaticPages pages;
        pages.set("/absurd.html", R"(<!DOCTYPE html><html><body><video id="v"></video><script>
var v = document.getElementById('v');
var source = new MediaSource();
v.src = URL.createObjectURL(source);
source.addEventListener('sourceopen', function () {
  source.duration = 1e308;
  v.currentTime = 1e300;
  v.addEventListener('durationchange', function () {
    if (source.duration > 1e300) { source.duration = 120; v.currentTime = 30; }
  });
});
</script></body></html>)");
        ShownPlayer shown;
        PlayerPage* page = shown.page;
        PlayerControl& control = page->playerControl();
        const QList<VideoState>& reports = shown.reports;
        page->setUrl(QUrl(QString::fromStdString(pages.url("/absurd.html"))));

        QTRY_COMPARE_WITH_TIMEOUT(control.state().duration, 120.0, kLoadTimeoutMs);
        for (const VideoState& state : reports) {
            QVERIFY2(state.position <= 172800 && state.duration <= 172800,
                     qPrintable(QStringLiteral("%1 %2").arg(state.position).arg(state.duration)));
        }
    }
};

QTEST_MAIN(PlayerControlTest)
#include "web_player_control_test.moc"
