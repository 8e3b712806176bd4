// The playback lines' health: LineHealth probes every line side by side and reports each as it answers;
// the line window measures the lines each time it opens and shows the results beside its choices and
// under its button, without touching the choices' texts; closing it (or the program) while a line is
// still silent ends the probes.

#include <QComboBox>
#include <QLabel>
#include <QMap>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "app/AppHarness.h"
#include "app/LineHealth.h"
#include "app/LineWindow.h"
#include "hosts/HostConfig.h"
#include "loopback/LoopbackServer.h"
#include "sample-portal/TlsIdentityFiles.h"

using namespace std::chrono_literals;
using velmora::app::LineHealth;
using velmora::app::LineWindow;
using velmora::app::testing::AppHarness;
using velmora::app::testing::kLoadTimeoutMs;
using velmora::app::testing::lineWindows;
using velmora::app::testing::TestPortal;
using velmora::loopback::Connection;
using velmora::loopback::LoopbackServer;
using velmora::loopback::Request;

namespace {

// Longer than the test's own time-out under CTest: a probe that is not ended hangs the test instead of
// ending on its limit.
constexpr std::chrono::milliseconds kNoLimit = 1h;
constexpr int kLines = 7;
const QString kMeasuring = QStringLiteral("测速中…");
const QString kUnavailable = QStringLiteral("不可用");

// A line service that answers with a fixed status, or holds every request until the client gives up.
class LineService {
public:
    static constexpr int kSilent = 0;

    explicit LineService(int status, const velmora::loopback::TlsIdentity* tls = nullptr)
        : status_(status), server_([this](const Request& r, Connection& c) { handle(r, c); }, 0, tls) {}

    std::string hostPort() const { return "127.0.0.1:" + std::to_string(server_.port()); }
    QString address(const char* scheme = "http") const {
        return QString::fromStdString(std::string(scheme) + "://" + hostPort() + "/index.php?url=");
    }
    std::size_t requestCount() const { return server_.requestCount(); }
    int givenUp() const { return givenUp_.load(); }

private:
    void handle(const Request& /*request*/, Connection& c) {
        if (status_ != kSilent) {
            c.respond({.status = status_, .reason = "Answer", .headers = {}, .body = "line"});
            return;
        }
        // Server side of the test: the connection's state is only polled.
        while (!c.stopping() && !c.peerClosed()) {
            std::this_thread::sleep_for(10ms);
        }
        if (c.peerClosed()) {
            ++givenUp_;
        }
    }

    int status_;
    std::atomic<int> givenUp_{0};
    LoopbackServer server_;  // last: stopped before what its handler uses
};

// A port bound on 127.0.0.1 without listening: connections to it are refused at once.
class RefusedPort {
public:
    RefusedPort() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t length = sizeof addr;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &length);
        port_ = ntohs(addr.sin_port);
    }
    ~RefusedPort() { ::close(fd_); }
    RefusedPort(const RefusedPort&) = delete;
    RefusedPort& operator=(const RefusedPort&) = delete;

    std::string hostPort() const { return "127.0.0.1:" + std::to_string(port_); }

private:
    int fd_;
    std::uint16_t port_ = 0;
};

// What a LineHealth reported, line by line, in order of arrival.
struct Reports {
    explicit Reports(LineHealth& health) {
        QObject::connect(&health, &LineHealth::lineProbed, &health,
                         [this](int line, std::optional<int> milliseconds) {
                             order.append(line);
                             results.insert(line, milliseconds);
                         });
    }
    QList<int> order;
    QMap<int, std::optional<int>> results;
};

// Runs what was posted to the UI thread before this call.
void drainPosted() {
    bool reached = false;
    QMetaObject::invokeMethod(
        qApp, [&reached] { reached = true; }, Qt::QueuedConnection);
    QTRY_VERIFY(reached);
}

bool isTime(const QString& text) {
    static const QRegularExpression time(QStringLiteral("^\\d+ ms$"));
    return time.match(text).hasMatch();
}

}  // namespace

class LineHealthTest : public QObject {
    Q_OBJECT

private slots:
    // Line 0 speaks TLS with a certificate nobody vouches for, as the sample portal's does; a 404 at the
    // root still answers; a 502 and a refused port do not.
    void eachLineReportedOnce() {
        const std::optional<velmora::loopback::TlsIdentity> identity =
            velmora::portal::makeSelfSignedIdentity();
        QVERIFY(identity.has_value());
        LineService secure(404, &*identity);
        LineService found(200);
        LineService missing(404);
        LineService badGateway(502);
        RefusedPort refused;
        const QStringList addresses{
            secure.address("https"), found.address(),
            missing.address(),       found.address(),
            badGateway.address(),    QString::fromStdString("http://" + refused.hostPort() + "/s/?qt="),
            found.address()};

        LineHealth health(nullptr, kNoLimit);
        Reports reports(health);
        health.start(addresses);
        QTRY_COMPARE(reports.order.size(), kLines);
        drainPosted();
        QCOMPARE(reports.order.size(), kLines);
        QCOMPARE(reports.results.keys(), (QList<int>{0, 1, 2, 3, 4, 5, 6}));
        for (int line : {0, 1, 2, 3, 6}) {
            QVERIFY2(reports.results.value(line).has_value(), qPrintable(QString::number(line)));
            QVERIFY(*reports.results.value(line) >= 0);
        }
        QCOMPARE(reports.results.value(4), std::nullopt);
        QCOMPARE(reports.results.value(5), std::nullopt);
        // The host root was asked, once a line.
        QCOMPARE(found.requestCount(), 3U);
    }

    // A silent line holds back no other, and going away ends its probe (with a limit of an hour).
    void slowLineDelaysNoOther() {
        LineService found(200);
        LineService silent(LineService::kSilent);
        QStringList addresses(kLines, found.address());
        addresses[3] = silent.address();

        auto health = std::make_unique<LineHealth>(nullptr, kNoLimit);
        Reports reports(*health);
        health->start(addresses);
        QTRY_COMPARE(reports.order.size(), kLines - 1);
        QVERIFY(!reports.results.contains(3));
        QCOMPARE(silent.requestCount(), 1U);

        health.reset();
        QTRY_COMPARE(silent.givenUp(), 1);
        QVERIFY(!reports.results.contains(3));
    }

    // A new round cancels the one before; its late reports (unavailable, from the cancel) are dropped.
    void newRoundDropsTheEarlierOne() {
        LineService found(200);
        LineService silent(LineService::kSilent);
        LineHealth health(nullptr, kNoLimit);
        Reports reports(health);
        health.start(QStringList(kLines, silent.address()));
        QTRY_COMPARE(silent.requestCount(), std::size_t{kLines});

        health.start(QStringList(kLines, found.address()));
        QTRY_COMPARE(reports.order.size(), kLines);
        drainPosted();
        QCOMPARE(reports.order.size(), kLines);
        for (int line = 0; line < kLines; ++line) {
            QVERIFY(reports.results.value(line).has_value());
        }
        QTRY_COMPARE(silent.givenUp(), kLines);
    }

    void stopReportsNothingMore() {
        LineService silent(LineService::kSilent);
        LineHealth health(nullptr, kNoLimit);
        Reports reports(health);
        health.start(QStringList(kLines, silent.address()));
        QTRY_COMPARE(silent.requestCount(), std::size_t{kLines});
        health.stop();
        drainPosted();
        QVERIFY(reports.order.isEmpty());
        QTRY_COMPARE(silent.givenUp(), kLines);
    }

    // Every line at the sample portal but one on a refused port: the window shows six times and one
    // 不可用, in the drop-down's items (whose texts stay the lines' names) and, for the chosen line, in
    // the label under the button.
    void windowShowsEachLinesResult() {
        TestPortal portal;
        RefusedPort refused;
        constexpr int kRefusedLine = 4;
        velmora::hosts::HostConfig hosts = portal.hosts();
        hosts.lineHosts.at(kRefusedLine) = refused.hostPort();
        AppHarness app(hosts);

        LineWindow* lineWindow = app.openLineWindow();
        QVERIFY(lineWindow != nullptr);
        for (int line = 0; line < kLines; ++line) {
            QCOMPARE(lineWindow->healthText(line), kMeasuring);
        }
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (int line = 0; line < kLines; ++line) {
                    if (lineWindow->healthText(line) == kMeasuring) {
                        return false;
                    }
                }
                return true;
            }(),
            kLoadTimeoutMs);
        for (int line = 0; line < kLines; ++line) {
            if (line == kRefusedLine) {
                QCOMPARE(lineWindow->healthText(line), kUnavailable);
            } else {
                QVERIFY2(isTime(lineWindow->healthText(line)), qPrintable(lineWindow->healthText(line)));
            }
        }

        auto* choice = lineWindow->findChild<QComboBox*>(QStringLiteral("组合框1"));
        QStringList items;
        for (int index = 0; index < choice->count(); ++index) {
            items.append(choice->itemText(index));
        }
        QCOMPARE(items, (QStringList{"主线路", "主线路1", "主线路2", "主线路3", "主线路4", "备用线路1",
                                     "备用线路2"}));
        QCOMPARE(choice->currentIndex(), -1);

        auto* label = lineWindow->findChild<QLabel*>(QStringLiteral("线路测速"));
        QVERIFY(label != nullptr);
        QVERIFY(label->isVisible());
        QCOMPARE(label->text(), QString());
        choice->setCurrentIndex(2);
        QVERIFY(isTime(label->text()));
        QCOMPARE(label->text(), lineWindow->healthText(2));
        choice->setCurrentIndex(kRefusedLine);
        QCOMPARE(label->text(), kUnavailable);

        // Inside the window, clear of the controls that were there before it.
        const QRect labelArea = label->geometry();
        QVERIFY(QRect(QPoint(0, 0), lineWindow->size()).contains(labelArea));
        QVERIFY(!labelArea.intersects(choice->geometry()));
        QVERIFY(
            !labelArea.intersects(lineWindow->findChild<QPushButton*>(QStringLiteral("按钮1"))->geometry()));
    }

    // New hosts from the settings while the window is open: the lines are measured again, at the new
    // hosts, and a result of the old ones never shows.
    void newLinesMeasuredAgain() {
        TestPortal portal;
        RefusedPort refused;
        LineService silent(LineService::kSilent);
        constexpr int kMovedLine = 2;
        velmora::hosts::HostConfig hosts = portal.hosts();
        hosts.lineHosts.at(kMovedLine) = refused.hostPort();
        LineWindow lineWindow(velmora::app::PlaybackLineTable(hosts), {});
        lineWindow.show();
        QTRY_COMPARE(lineWindow.healthText(kMovedLine), kUnavailable);

        hosts.lineHosts.at(kMovedLine) = silent.hostPort();
        lineWindow.setLines(velmora::app::PlaybackLineTable(hosts));
        QCOMPARE(lineWindow.healthText(kMovedLine), kMeasuring);
        QTRY_COMPARE(silent.requestCount(), 1U);
        drainPosted();
        QCOMPARE(lineWindow.healthText(kMovedLine), kMeasuring);
    }

    // The user closes the window while a line is silent: the probe ends, the window goes, and the next
    // opening measures again.
    void closingWhileALineIsSilent() {
        TestPortal portal;
        LineService silent(LineService::kSilent);
        constexpr int kSilentLine = 3;
        velmora::hosts::HostConfig hosts = portal.hosts();
        hosts.lineHosts.at(kSilentLine) = silent.hostPort();
        AppHarness app(hosts);

        LineWindow* lineWindow = app.openLineWindow();
        QTRY_COMPARE(silent.requestCount(), 1U);
        lineWindow->close();
        QTRY_COMPARE(lineWindows().size(), 0);
        QTRY_COMPARE(silent.givenUp(), 1);

        lineWindow = app.openLineWindow();
        QVERIFY(lineWindow != nullptr);
        QCOMPARE(lineWindow->healthText(kSilentLine), kMeasuring);
        QTRY_COMPARE(silent.requestCount(), 2U);
    }

    // The program ends while the window waits on silent lines (all but line 0, which speaks TLS).
    void programEndsWhileLinesAreSilent() {
        TestPortal portal;
        LineService silent(LineService::kSilent);
        velmora::hosts::HostConfig hosts = portal.hosts();
        for (int line = 1; line < kLines; ++line) {
            hosts.lineHosts.at(static_cast<std::size_t>(line)) = silent.hostPort();
        }
        auto app = std::make_unique<AppHarness>(hosts);
        QVERIFY(app->openLineWindow() != nullptr);
        QTRY_COMPARE(silent.requestCount(), std::size_t{kLines - 1});

        app.reset();
        QTRY_COMPARE(lineWindows().size(), 0);
        QTRY_COMPARE(silent.givenUp(), kLines - 1);
    }
};

QTEST_MAIN(LineHealthTest)
#include "line_health_test.moc"
