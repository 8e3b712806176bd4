// What start-up tells on the status line survives the rest of start-up: runProgram reports the
// settings file's problems after the window is shown, and a file without any must not wipe the watch
// library's notice, which the window got while it was built.

#include <QDir>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include "app/AppHarness.h"
#include "app/MainWindow.h"
#include "app/Program.h"

namespace {

class ProgramNoticesTest : public QObject {
    Q_OBJECT

private slots:
    // A folder where library.sqlite3 should be: history is off for the run, and the line says why.
    void libraryNoticeStaysOnTheStatusLine() {
        const velmora::app::testing::TemporaryHome home;
        // Nothing listens on port 1 of loopback: the start-up reads fail at once.
        qputenv("VELMORA_MAIN_HOST", "127.0.0.1:1");
        QVERIFY(QDir().mkpath(qEnvironmentVariable("XDG_DATA_HOME") +
                              QStringLiteral("/velmora/library.sqlite3")));

        QString shown;
        char name[] = "velmora";
        char* argv[] = {name, nullptr};
        const int exitCode = velmora::app::runProgram(1, argv, [&](velmora::app::MainWindow& window) {
            auto* status = window.findChild<QLabel*>(QStringLiteral("状态栏1"));
            // The notice may also come a moment after the window shows; the close follows it, or a
            // generous bound.
            auto* poll = new QTimer(&window);
            connect(poll, &QTimer::timeout, &window, [&shown, status, &window] {
                if (status->text().contains(QStringLiteral("观看记录不可用"))) {
                    shown = status->text();
                    window.close();
                }
            });
            poll->start(20);
            QTimer::singleShot(20000, &window, &QWidget::close);
        });
        qunsetenv("VELMORA_MAIN_HOST");

        QCOMPARE(exitCode, 0);
        QVERIFY2(shown.contains(QStringLiteral("library.sqlite3")), qPrintable(shown));
        QVERIFY2(shown.contains(QStringLiteral("not a regular file")), qPrintable(shown));
    }
};

}  // namespace

QTEST_APPLESS_MAIN(ProgramNoticesTest)
#include "program_notices_test.moc"
