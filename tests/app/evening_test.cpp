// An evening of episodes that follow each other by themselves leaves nothing of each one behind: over
// 30 advances on the short line (each video sent to its end), the objects under the window and under
// the player page and the application's widgets stay as many as after the first episode, and the
// player page's history holds only the document playing.

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QWebEngineHistory>
#include <QWebEnginePage>

#include "app/AppHarness.h"
#include "app/EpisodeList.h"
#include "app/web/HtmlView.h"
#include "app/web/PlayerControl.h"
#include "sample-portal/Portal.h"

using velmora::app::PlayerControl;
using velmora::app::testing::AppHarness;
using velmora::app::testing::kLoadTimeoutMs;
using velmora::app::testing::TemporaryHome;
using velmora::app::testing::TestPortal;

namespace {

const QString kTitle = QStringLiteral("机关猫少女");
constexpr int kRows = 12;
constexpr int kShortLine = 5;
constexpr int kAdvances = 30;
// Objects the engine makes and drops on its own (a renderer's widget swapped at a cross-site load).
constexpr qsizetype kSlack = 4;

struct Census {
    qsizetype windowObjects = 0;
    qsizetype pageObjects = 0;
    qsizetype widgets = 0;
};

Census censusOf(AppHarness& app) {
    return {app.window().findChildren<QObject*>().size(),
            app.player()->page()->findChildren<QObject*>().size(), QApplication::allWidgets().size()};
}

}  // namespace

class EveningTest : public QObject {
    Q_OBJECT

private slots:
    void advancesLeaveNothingBehind() {
        const TemporaryHome home;
        AppHarness app(portal_.hosts());
        velmora::settings::Settings settings = app.window().settings();
        settings.nextEpisode = true;
        settings.nextEpisodeCountdown = 1;
        app.window().applySettings(settings);
        AppHarness::confirmLine(app.openLineWindow(), kShortLine);
        app.window().activateWindow();
        app.typeAndSearch(kTitle);
        QTRY_COMPARE_WITH_TIMEOUT(app.episodes()->rowCount(), kRows, kLoadTimeoutMs);

        PlayerControl& control = app.playerControl();
        QWebEnginePage* page = app.player()->page();
        const QString prefix = app.prefixBox()->text();
        app.doubleClickRow(0);
        Census first;
        int row = 0;
        for (int advance = 0;; ++advance) {
            // The row playing is the one the list shows, and its video has come up.
            QTRY_VERIFY_WITH_TIMEOUT(
                app.player()->addressText() == prefix + app.episodes()->cellText(row, 1) &&
                    control.hasVideo() && control.state().duration > 0,
                kLoadTimeoutMs);
            QVERIFY2(page->history()->count() == 1,
                     qPrintable(QStringLiteral("advance %1: %2 history entries")
                                    .arg(advance)
                                    .arg(page->history()->count())));
            if (advance == 0) {
                first = censusOf(app);
            }
            if (advance == kAdvances) {
                break;
            }
            control.seek(control.state().duration - 0.5);
            if (row == kRows - 1) {
                // Past the last row the viewer starts the title again; the count goes on from there.
                QTRY_COMPARE_WITH_TIMEOUT(app.statusText(), QStringLiteral("已是最后一集"), kLoadTimeoutMs);
                app.doubleClickRow(0);
                row = 0;
                --advance;
                continue;
            }
            ++row;
            QTRY_COMPARE_WITH_TIMEOUT(app.episodes()->selectedRow(), row, kLoadTimeoutMs);
        }
        const Census last = censusOf(app);
        QVERIFY2(last.windowObjects <= first.windowObjects + kSlack,
                 qPrintable(QStringLiteral("%1 -> %2").arg(first.windowObjects).arg(last.windowObjects)));
        QVERIFY2(last.pageObjects <= first.pageObjects + kSlack,
                 qPrintable(QStringLiteral("%1 -> %2").arg(first.pageObjects).arg(last.pageObjects)));
        QVERIFY2(last.widgets <= first.widgets + kSlack,
                 qPrintable(QStringLiteral("%1 -> %2").arg(first.widgets).arg(last.widgets)));
    }

private:
    TestPortal portal_{velmora::portal::kDemoLineBehaviours};
};

QTEST_MAIN(EveningTest)
#include "evening_test.moc"
