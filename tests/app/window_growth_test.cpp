// A window that grows: at the default size (also the minimum) every control keeps its fixed place;
// larger, the player takes the extra width and height, the menu and the episode list the extra height,
// the poster keeps its size at the top right and the top row its place. The place, size and maximised
// state are saved and come back at the next start; a saved place on no screen is ignored.

#include <QLabel>
#include <QTest>

#include "app/AppHarness.h"
#include "app/MainWindow.h"
#include "app/WindowPlacement.h"
#include "settings/WindowState.h"

using velmora::app::testing::AppHarness;
using velmora::app::testing::TemporaryHome;

namespace {

// Finds a control by its object name anywhere below the window and gives its rectangle within its
// parent. A name that is not found gives an empty QRect, which matches none of the expected
// rectangles, so a renamed control fails the comparison instead of crashing the test.
QRect placeOf(const AppHarness& app, const QString& name) {
    const QWidget* control = app.window().findChild<QWidget*>(name);
    return control == nullptr ? QRect() : control->geometry();
}

}  // namespace

class WindowGrowthTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        // The home is made before the harness and, in cleanup, removed after it, so the window is
        // built, used and destroyed while its home exists.
        home_ = std::make_unique<TemporaryHome>();
        app_ = std::make_unique<AppHarness>(velmora::app::testing::unreachableHosts());
    }
    void cleanup() {
        app_.reset();
        home_.reset();
    }

    void controls_data() {
        QTest::addColumn<QSize>("windowSize");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");

        const QSize normal(1052, 693);
        const QSize large(1600, 1000);
        QTest::newRow("default: player") << normal << "超文本浏览框2" << QRect(200, 32, 656, 632);
        QTest::newRow("default: menu") << normal << "卷帘式菜单1" << QRect(0, 0, 200, 664);
        QTest::newRow("default: episodes") << normal << "超级列表框1" << QRect(856, 184, 192, 480);
        QTest::newRow("default: poster") << normal << "图片框1" << QRect(856, 0, 184, 184);
        QTest::newRow("default: status line") << normal << "状态栏1" << QRect(8, 668, 1036, 20);
        QTest::newRow("default: settings button") << normal << "设置按钮" << QRect(667, 3, 20, 24);
        QTest::newRow("large: player") << large << "超文本浏览框2" << QRect(200, 32, 1204, 939);
        QTest::newRow("large: menu") << large << "卷帘式菜单1" << QRect(0, 0, 200, 971);
        QTest::newRow("large: episodes") << large << "超级列表框1" << QRect(1404, 184, 192, 787);
        QTest::newRow("large: poster") << large << "图片框1" << QRect(1404, 0, 184, 184);
        QTest::newRow("large: status line") << large << "状态栏1" << QRect(8, 975, 1584, 20);
        QTest::newRow("large: prompt") << large << "透明标签1" << QRect(208, 8, 104, 16);
        QTest::newRow("large: keyword") << large << "编辑框1" << QRect(304, 8, 176, 18);
        QTest::newRow("large: search button") << large << "按钮1" << QRect(488, 3, 104, 24);
        QTest::newRow("large: settings button") << large << "设置按钮" << QRect(667, 3, 20, 24);
        QTest::newRow("large: line link") << large << "超级链接框1" << QRect(688, 8, 168, 16);
        QTest::newRow("large: loader") << large << "超文本浏览框1" << QRect(232, 48, 80, 48);
    }

    void controls() {
        QFETCH(QSize, windowSize);
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        app_->window().resize(windowSize);
        // Checked first, so that a window that refused the size is reported as such and not as a
        // misplaced control. The control is then read with no turn of the event loop in between,
        // so the resize itself has to place it.
        QCOMPARE(app_->window().size(), windowSize);
        QCOMPARE(placeOf(*app_, name), geometry);
    }

    // Smaller than the default is refused, and shrinking back puts everything at its fixed place again.
    void minimumIsTheDefaultSize() {
        QCOMPARE(app_->window().minimumSize(), QSize(1052, 693));
        // Growing first matters: the controls have to leave their default places before the shrink
        // can show that they return to them. The 800 x 500 request is raised to the minimum in
        // both directions.
        app_->window().resize(1600, 1000);
        app_->window().resize(800, 500);
        QCOMPARE(app_->window().size(), QSize(1052, 693));
        QCOMPARE(placeOf(*app_, QStringLiteral("超文本浏览框2")), QRect(200, 32, 656, 632));
        QCOMPARE(placeOf(*app_, QStringLiteral("图片框1")), QRect(856, 0, 184, 184));
    }

    // What one run saves, the next one restores: as runProgram does with the state file.
    void placementComesBackAfterARestart() {
        app_->window().move(120, 90);
        app_->window().resize(1300, 900);
        const std::string path = home_->windowStateFile().toStdString();
        // An empty optional is the success value here; the call is compared with nullopt, so a
        // save that reports anything fails the test at this point.
        QCOMPARE(velmora::settings::saveWindowState(path, velmora::app::placementOf(app_->window())),
                 std::nullopt);
        // The first window is gone before the second is built, so only the state file can carry
        // the placement over. The home stays, since the file is in it.
        app_.reset();

        app_ = std::make_unique<AppHarness>(velmora::app::testing::unreachableHosts());
        const auto saved = velmora::settings::loadWindowState(path);
        QVERIFY(saved.has_value());
        // The screens are passed in and not asked of the system, so the result does not depend on
        // the display the test runs on.
        velmora::app::restorePlacement(app_->window(), *saved, {QRect(0, 0, 1920, 1080)});
        QCOMPARE(app_->window().pos(), QPoint(120, 90));
        QCOMPARE(app_->window().size(), QSize(1300, 900));
        // The player's size follows from the restored window: 656 + (1300 - 1052) = 904 wide and
        // 632 + (900 - 693) = 839 high.
        QCOMPARE(placeOf(*app_, QStringLiteral("超文本浏览框2")), QRect(200, 32, 904, 839));
        QVERIFY(!app_->window().isMaximized());
    }

    // Each row gives a saved state and the place and size expected from it. A refused place loses
    // only the position: (50, 50) is expected with the saved size still applied. The row at y =
    // -500 is 800 high and would reach down to y = 299, so overlapping a screen is not enough to
    // be accepted.
    void restoreCases_data() {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<QSize>("savedSize");
        QTest::addColumn<bool>("maximised");
        QTest::addColumn<QPoint>("pos");
        QTest::addColumn<QSize>("size");

        QTest::newRow("on the second screen")
            << 2000 << 100 << QSize(1200, 800) << false << QPoint(2000, 100) << QSize(1200, 800);
        QTest::newRow("on no screen now")
            << 5000 << 3000 << QSize(1200, 800) << false << QPoint(50, 50) << QSize(1200, 800);
        QTest::newRow("above every screen")
            << 100 << -500 << QSize(1200, 800) << false << QPoint(50, 50) << QSize(1200, 800);
        QTest::newRow("smaller than the minimum")
            << 10 << 10 << QSize(600, 400) << false << QPoint(10, 10) << QSize(1052, 693);
        QTest::newRow("maximised") << 30 << 40 << QSize(1100, 700) << true << QPoint(30, 40)
                                   << QSize(1100, 700);
    }

    void restoreCases() {
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(QSize, savedSize);
        QFETCH(bool, maximised);
        QFETCH(QPoint, pos);
        QFETCH(QSize, size);
        // Two screens side by side: x from 0 to 1919 is the first, 1920 to 3199 the second. The
        // row with x = 2000 is therefore accepted only if every screen is looked at, not just the
        // first.
        const QList<QRect> screens = {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
        velmora::app::restorePlacement(app_->window(),
                                       {.x = x,
                                        .y = y,
                                        .width = savedSize.width(),
                                        .height = savedSize.height(),
                                        .maximised = maximised},
                                       screens);
        QCOMPARE(app_->window().isMaximized(), maximised);
        // A maximised window's own position and size are those of the maximised frame, so the
        // restored place can be compared directly only in the other case.
        if (!maximised) {
            QCOMPARE(app_->window().pos(), pos);
            QCOMPARE(app_->window().size(), size);
        } else {
            // What the next save records: the frame's place to go back to, and the maximised state.
            const velmora::settings::WindowState placement = velmora::app::placementOf(app_->window());
            QCOMPARE(QPoint(placement.x, placement.y), pos);
            QCOMPARE(QSize(placement.width, placement.height), savedSize);
            QVERIFY(placement.maximised);
        }
    }

private:
    // Members are destroyed in reverse order, so app_ has to stay below home_ for the window to go
    // before its home even without cleanup.
    std::unique_ptr<TemporaryHome> home_;
    std::unique_ptr<AppHarness> app_;
};

QTEST_MAIN(WindowGrowthTest)
#include "window_growth_test.moc"
