// The real program shows its own icon on the main window once the window is on the screen, from the copy
// built into it: this holds for a run from the build folder as for the installed program, and fails when
// the resource is not linked in or Qt cannot draw SVG (the icon engine plugin missing).

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QTest>
#include <QTimer>

#include "app/AppHarness.h"
#include "app/MainWindow.h"

namespace {

class WindowIconTest : public QObject {
    Q_OBJECT

private slots:
    void mainWindowShowsTheProgramIcon();
};

void WindowIconTest::mainWindowShowsTheProgramIcon() {
    const velmora::app::testing::TemporaryHome home;
    QImage drawn;
    QString desktopFileName;
    const int exitCode =
        velmora::app::testing::runProgramWithUnreachableHosts([&](velmora::app::MainWindow& window) {
            // Set once the window is on the screen.
            QTRY_VERIFY_WITH_TIMEOUT(!window.windowIcon().isNull(), 10000);
            drawn = window.windowIcon().pixmap(64, 64).toImage();
            desktopFileName = QGuiApplication::desktopFileName();
            QTimer::singleShot(0, &window, &QWidget::close);
        });

    QCOMPARE(exitCode, 0);
    QCOMPARE(desktopFileName, QStringLiteral("org.velmora.Velmora"));
    QVERIFY2(!drawn.isNull(), "the main window has no icon that can be drawn");
    // Drawn, not just present: the tile's corners are transparent and its middle is opaque.
    QCOMPARE(qAlpha(drawn.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(drawn.pixel(drawn.width() / 2, drawn.height() / 2)), 255);
}

}  // namespace

QTEST_APPLESS_MAIN(WindowIconTest)
#include "window_icon_test.moc"
