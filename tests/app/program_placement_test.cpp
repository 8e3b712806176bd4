// The whole program keeps the main window's place between runs: runProgram opens the window where the
// state file says and writes where it was when it closed.

#include <QFile>
#include <QTest>
#include <QTimer>

#include "app/AppHarness.h"
#include "app/MainWindow.h"
#include "app/Program.h"
#include "settings/WindowState.h"

namespace {

class ProgramPlacementTest : public QObject {
    Q_OBJECT

private slots:
    void placeComesBackAndIsSavedAtTheClose() {
        const velmora::app::testing::TemporaryHome home;
        // Nothing listens on port 1 of loopback: the start-up reads fail at once.
        qputenv("VELMORA_MAIN_HOST", "127.0.0.1:1");
        const std::string statePath = home.windowStateFile().toStdString();
        QCOMPARE(velmora::settings::saveWindowState(
                     statePath, {.x = 70, .y = 60, .width = 1200, .height = 800, .maximised = false}),
                 std::nullopt);

        QPoint openedAt;
        QSize openedWith;
        char name[] = "velmora";
        char* argv[] = {name, nullptr};
        const int exitCode = velmora::app::runProgram(1, argv, [&](velmora::app::MainWindow& window) {
            openedAt = window.pos();
            openedWith = window.size();
            window.move(90, 80);
            window.resize(1300, 900);
            QTimer::singleShot(0, &window, &QWidget::close);
        });
        qunsetenv("VELMORA_MAIN_HOST");

        QCOMPARE(exitCode, 0);
        QCOMPARE(openedAt, QPoint(70, 60));
        QCOMPARE(openedWith, QSize(1200, 800));
        const auto saved = velmora::settings::loadWindowState(statePath);
        QVERIFY(saved.has_value());
        QCOMPARE(QPoint(saved->x, saved->y), QPoint(90, 80));
        QCOMPARE(QSize(saved->width, saved->height), QSize(1300, 900));
        QVERIFY(!saved->maximised);
    }
};

}  // namespace

QTEST_APPLESS_MAIN(ProgramPlacementTest)
#include "program_placement_test.moc"
