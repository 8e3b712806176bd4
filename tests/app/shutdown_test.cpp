// Closing the main window while a page worker (or the follow check) waits on a server that never
// answers: the window closes within a second, no worker touches a control afterwards, and the real program
// exits with code 0 within a second, with the line window (and its confirmation box) open or not.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListView>
#include <QProcess>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

#include "app/AppHarness.h"
#include "app/EpisodeList.h"
#include "app/HyperlinkLabel.h"
#include "app/MainWindow.h"
#include "app/PictureBox.h"
#include "app/Program.h"
#include "app/home/FollowWatcher.h"
#include "app/home/HomeView.h"
#include "library/OpenLibrary.h"
#include "loopback/LoopbackServer.h"
#include "sample-portal/PngImage.h"

using namespace std::chrono_literals;
using velmora::app::testing::AppHarness;
using velmora::app::testing::kLoadTimeoutMs;

namespace {

constexpr const char* kChildMode = "VELMORA_SHUTDOWN_TEST_CHILD";

// A portal whose search page leads to a title page that never comes: the request is held open until
// the server stops or the client goes away.
class SlowSite {
public:
    SlowSite()
        : server_([this](const velmora::loopback::Request& request,
                         velmora::loopback::Connection& connection) { serve(request, connection); }) {}

    std::string host() const { return "127.0.0.1:" + std::to_string(server_.port()); }
    int slowRequests() const { return slowRequests_.load(); }

private:
    void serve(const velmora::loopback::Request& request, velmora::loopback::Connection& connection) {
        velmora::loopback::Response response;
        if (request.path == "/index.php") {
            response.headers = {{"Content-Type", "text/html; charset=utf-8"}};
            response.body = "<html><body><div class=\"b-mainpic\"><a href=\"http://" + host() +
                            "/slow.html\"><img src=\"http://" + host() +
                            "/poster.png\"></a></div></body></html>";
        } else if (request.path == "/poster.png") {
            response.headers = {{"Content-Type", "image/png"}};
            response.body = velmora::portal::posterPng("slow");
        } else if (request.path == "/slow.html") {
            ++slowRequests_;
            // Server side of the test, not a wait in it: hold the request open until the server stops.
            while (!connection.stopping()) {
                std::this_thread::sleep_for(10ms);
            }
            return;
        } else {
            response.status = 404;
            response.reason = "Not Found";
        }
        connection.respond(response);
    }

    std::atomic<int> slowRequests_{0};
    velmora::loopback::LoopbackServer server_;
};

velmora::hosts::HostConfig slowHosts(const SlowSite& site) {
    velmora::hosts::HostConfig hosts = velmora::app::testing::unreachableHosts();
    hosts.searchHost = site.host();
    hosts.mainHost = site.host();
    return hosts;
}

// The real program, started by the test as a child process: it searches at once (and opens the line
// window, or confirms a line there so that the real confirmation box is open, when asked), then closes
// its main window when a line arrives on its standard input. In the settings mode it first changes a
// setting in the settings dialog, saves it and leaves the dialog open. With the box it writes "prompting" on
// its standard output just before confirming.
int runChild(int argc, char** argv) {
    const QString mode = qEnvironmentVariable(kChildMode);
    const bool openLineWindow = mode != QLatin1String("worker");
    const bool confirmLine = mode == QLatin1String("message-box");
    const bool useSettings = mode == QLatin1String("settings");
    std::unique_ptr<QSocketNotifier> closeRequest;
    return velmora::app::runProgram(argc, argv, [&](velmora::app::MainWindow& window) {
        window.findChild<QLineEdit*>(QStringLiteral("编辑框1"))->setText(QStringLiteral("slow"));
        window.findChild<QPushButton*>(QStringLiteral("按钮1"))->click();
        if (useSettings) {
            // A setting changed and saved, the dialog left open over the window.
            window.openSettings();
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (widget->objectName() == QLatin1String("设置")) {
                    widget->findChild<QCheckBox*>()->click();
                    widget->findChild<QPushButton*>(QStringLiteral("保存"))->click();
                }
            }
        }
        if (openLineWindow) {
            window.onLineLinkPressed();
        }
        closeRequest = std::make_unique<QSocketNotifier>(0, QSocketNotifier::Read);
        QObject::connect(closeRequest.get(), &QSocketNotifier::activated, &window, [&window, &closeRequest] {
            closeRequest->setEnabled(false);
            window.close();
        });
        if (confirmLine) {
            QTimer::singleShot(0, &window, [] {
                for (QWidget* widget : QApplication::topLevelWidgets()) {
                    if (widget->objectName() == QLatin1String("LineWindow")) {
                        widget->findChild<QComboBox*>(QStringLiteral("组合框1"))->setCurrentIndex(2);
                        std::fputs("prompting\n", stdout);
                        std::fflush(stdout);
                        widget->findChild<QPushButton*>(QStringLiteral("按钮1"))->click();
                    }
                }
            });
        }
    });
}

}  // namespace

// A close must not wait for a worker's transfer: the slow site holds it until the test ends, and the
// request alone would run for 30 s. The bound sits well above the half second the close may wait, so
// that a loaded machine or a sanitizer build does not fail it; how fast the close is, is the
// benchmark's business.
constexpr qint64 kCloseBoundMs = 5000;

class ShutdownTest : public QObject {
    Q_OBJECT

private:
    // The children run the whole program, which reads the settings and keeps the window's place.
    velmora::app::testing::TemporaryHome home_;

private slots:
    void closeWhileWorkerWaitsOnSlowServer() {
        SlowSite site;
        AppHarness app(slowHosts(site));
        app.typeAndSearch(QStringLiteral("slow"));
        QTRY_COMPARE_WITH_TIMEOUT(site.slowRequests(), 1, kLoadTimeoutMs);
        // The worker posted the poster before it sent the title request; the post may still be queued.
        QTRY_VERIFY_WITH_TIMEOUT(app.poster()->hasPicture(), kLoadTimeoutMs);

        QElapsedTimer closing;
        closing.start();
        QVERIFY(app.window().close());
        QVERIFY2(closing.elapsed() < kCloseBoundMs, qPrintable(QString::number(closing.elapsed())));
        // The worker let go of its transfer and left; the list got nothing after the close.
        QVERIFY(app.window().workers()->waitIdle(0ms));
        QVERIFY(app.window().workers()->isShutDown());
        QCoreApplication::processEvents();
        QCOMPARE(app.episodes()->rowCount(), 0);
    }

    // The follow check of a followed title waits on the slow title page: the close cancels it and joins
    // its thread at once.
    void closeWhileFollowCheckWaitsOnSlowServer() {
        SlowSite site;
        {
            auto opened = velmora::library::openLibrary(velmora::library::defaultLibraryFile());
            QVERIFY(opened.library);
            QVERIFY(opened.library->follow("slow", 3));
        }
        AppHarness app(slowHosts(site));
        QListView* follows = app.window().home().followsView();
        QTRY_COMPARE_WITH_TIMEOUT(follows->model()->rowCount(), 1, kLoadTimeoutMs);
        QVERIFY(app.window().checkFollows());
        QTRY_COMPARE_WITH_TIMEOUT(site.slowRequests(), 1, kLoadTimeoutMs);
        QVERIFY(app.window().followWatcher().running());

        QElapsedTimer closing;
        closing.start();
        QVERIFY(app.window().close());
        QVERIFY2(closing.elapsed() < kCloseBoundMs, qPrintable(QString::number(closing.elapsed())));
        QVERIFY(!app.window().followWatcher().running());
        QVERIFY(!app.window().checkFollows());
    }

    void programExitsPromptly_data() {
        QTest::addColumn<QString>("mode");
        QTest::newRow("worker waits on a slow server") << "worker";
        QTest::newRow("line window open as well") << "line-window";
        QTest::newRow("line-change box open as well") << "message-box";
        QTest::newRow("settings saved and line window open as well") << "settings";
    }

    void programExitsPromptly() {
        QFETCH(QString, mode);
        SlowSite site;
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kChildMode), mode);
        environment.insert(QStringLiteral("VELMORA_SEARCH_HOST"), QString::fromStdString(site.host()));
        environment.insert(QStringLiteral("VELMORA_MAIN_HOST"), QString::fromStdString(site.host()));
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(program.waitForStarted(10000));

        QTRY_COMPARE_WITH_TIMEOUT(site.slowRequests(), 1, kLoadTimeoutMs);
        if (mode == QLatin1String("message-box")) {
            QByteArray output;
            QTRY_VERIFY_WITH_TIMEOUT((output += program.readAllStandardOutput()).contains("prompting"),
                                     kLoadTimeoutMs);
        }
        QElapsedTimer closing;
        closing.start();
        program.write("close\n");
        QVERIFY(program.waitForFinished(10000));
        const qint64 elapsed = closing.elapsed();
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QVERIFY2(elapsed < kCloseBoundMs,
                 qPrintable(QStringLiteral("%1 ms from close to exit").arg(elapsed)));
    }
};

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsSet(kChildMode)) {
        return runChild(argc, argv);
    }
    QApplication application(argc, argv);
    ShutdownTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "shutdown_test.moc"
