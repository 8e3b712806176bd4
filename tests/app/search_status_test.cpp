// Searches against a portal whose title pages and posters the test holds back or fails: only the current
// search's rows and poster are shown, the poster comes before the rows without the window waiting on
// it, and the status line tells what happened.

#include <QAbstractItemModel>
#include <QLabel>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "app/AppHarness.h"
#include "app/EpisodeList.h"
#include "app/MainWindow.h"
#include "app/PictureBox.h"
#include "app/RollerMenu.h"
#include "app/StatusLine.h"
#include "loopback/LoopbackServer.h"
#include "sample-portal/Catalogue.h"
#include "sample-portal/PngImage.h"
#include "sample-portal/PortalPages.h"

using namespace std::chrono_literals;
using velmora::app::testing::AppHarness;
using velmora::app::testing::expectedLabels;
using velmora::app::testing::kLoadTimeoutMs;
using velmora::portal::CatalogueTitle;
namespace status = velmora::app::status;

namespace {

// The sample portal's search and title pages and posters, served with what the test asks for: title
// pages late, posters held until released, title pages cut off with a reset.
class HeldSite {
public:
    HeldSite()
        : server_([this](const velmora::loopback::Request& request,
                         velmora::loopback::Connection& connection) { serve(request, connection); }) {}

    std::string host() const { return "127.0.0.1:" + std::to_string(server_.port()); }

    void delayTitlePages(std::chrono::milliseconds delay) { titleDelay_ = delay; }
    void holdPoster(const std::string& id) {
        const std::lock_guard lock(mutex_);
        heldPosters_.insert(id);
    }
    void releasePosters() {
        const std::lock_guard lock(mutex_);
        heldPosters_.clear();
    }
    void failTitlePage(const std::string& id) {
        const std::lock_guard lock(mutex_);
        failingTitles_.insert(id);
    }
    int posterRequests(const std::string& id) const {
        const std::lock_guard lock(mutex_);
        const auto found = posterRequests_.find(id);
        return found == posterRequests_.end() ? 0 : found->second;
    }
    int titleRequests() const { return titleRequests_.load(); }
    bool posterHeld(const std::string& id) const {
        const std::lock_guard lock(mutex_);
        return heldPosters_.contains(id);
    }

private:
    void serve(const velmora::loopback::Request& request, velmora::loopback::Connection& connection) {
        velmora::loopback::Response response;
        response.headers = {{"Content-Type", "text/html; charset=utf-8"}};
        if (request.path == "/index.php") {
            const std::string keyword = request.queryValue("kw");
            response.body = velmora::portal::searchPage(velmora::portal::findTitleByName(keyword), keyword);
            connection.respond(response);
            return;
        }
        for (const CatalogueTitle& title : velmora::portal::catalogue()) {
            if (request.path == velmora::portal::titlePath(title)) {
                serveTitle(title, connection);
                return;
            }
            if (request.path == velmora::portal::posterPath(title)) {
                servePoster(title, connection);
                return;
            }
        }
        response.status = 404;
        response.reason = "Not Found";
        connection.respond(response);
    }

    void serveTitle(const CatalogueTitle& title, velmora::loopback::Connection& connection) {
        ++titleRequests_;
        {
            const std::lock_guard lock(mutex_);
            if (failingTitles_.contains(title.id)) {
                connection.reset();
                return;
            }
        }
        // Server side of the test, not a wait in it: the page is late.
        const auto due = std::chrono::steady_clock::now() + titleDelay_.load();
        while (std::chrono::steady_clock::now() < due && !connection.stopping()) {
            std::this_thread::sleep_for(5ms);
        }
        velmora::loopback::Response response;
        response.headers = {{"Content-Type", "text/html; charset=utf-8"}};
        response.body = velmora::portal::titlePage(title, host(), "utf-8");
        connection.respond(response);
    }

    void servePoster(const CatalogueTitle& title, velmora::loopback::Connection& connection) {
        {
            const std::lock_guard lock(mutex_);
            ++posterRequests_[title.id];
        }
        // The lock is let go between looks: a thread that sleeps holding it starves the others (the next
        // search's poster, the test asking how many came), and a search then waits on the test's server.
        while (!connection.stopping() && posterHeld(title.id)) {
            std::this_thread::sleep_for(5ms);
        }
        velmora::loopback::Response response;
        response.headers = {{"Content-Type", "image/png"}};
        response.body = velmora::portal::posterPng(title.id);
        connection.respond(response);
    }

    mutable std::mutex mutex_;
    std::set<std::string> heldPosters_;
    std::set<std::string> failingTitles_;
    std::map<std::string, int> posterRequests_;
    std::atomic<std::chrono::milliseconds> titleDelay_{0ms};
    std::atomic<int> titleRequests_{0};
    velmora::loopback::LoopbackServer server_;
};

velmora::hosts::HostConfig siteHosts(const HeldSite& site) {
    velmora::hosts::HostConfig hosts = velmora::app::testing::unreachableHosts();
    hosts.searchHost = site.host();
    hosts.mainHost = site.host();
    return hosts;
}

// Catalogue titles with numbered episodes, each with rows of its own.
std::vector<const CatalogueTitle*> episodeTitles() {
    std::vector<const CatalogueTitle*> titles;
    for (const CatalogueTitle& title : velmora::portal::catalogue()) {
        if (title.layout == velmora::portal::Layout::Episodes && title.parts > 0) {
            titles.push_back(&title);
        }
    }
    return titles;
}

QString nameOf(const CatalogueTitle& title) {
    return QString::fromStdString(title.name);
}

QByteArray posterOf(const CatalogueTitle& title) {
    return QByteArray::fromStdString(velmora::portal::posterPng(title.id));
}

}  // namespace

class SearchStatusTest : public QObject {
    Q_OBJECT

private:
    static QString statusText(const AppHarness& app) {
        return app.window().findChild<QLabel*>(QStringLiteral("状态栏1"))->text();
    }

    // Waits until every worker has left and what they posted to the UI thread has arrived.
    static void settle(AppHarness& app) {
        QVERIFY(app.window().workers()->waitIdle(30s));
        QCoreApplication::processEvents();
    }

private slots:
    // A main site that takes the list-page requests and never answers: the window is up and answers,
    // the menu stays empty, and a typed search lists its rows while a list-page request is still held
    // open (read on the window's thread, the list pages would hold the window until both gave up).
    void startUpAgainstASilentPortal() {
        std::atomic<int> listRequests{0};
        std::atomic<int> held{0};
        velmora::loopback::LoopbackServer silent(
            [&listRequests, &held](const velmora::loopback::Request& /*request*/,
                                   velmora::loopback::Connection& connection) {
                ++listRequests;
                ++held;
                // Server side of the test: hold the request until the program gives up on it.
                while (!connection.stopping() && !connection.peerClosed()) {
                    std::this_thread::sleep_for(5ms);
                }
                --held;
            });
        HeldSite site;
        velmora::hosts::HostConfig hosts = siteHosts(site);
        hosts.mainHost = "127.0.0.1:" + std::to_string(silent.port());
        AppHarness app(hosts);
        QVERIFY(app.window().isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(listRequests.load() >= 1, kLoadTimeoutMs);

        const CatalogueTitle& title = *episodeTitles().front();
        app.typeAndSearch(nameOf(title));
        QTRY_COMPARE_WITH_TIMEOUT(app.labels(), expectedLabels(title), kLoadTimeoutMs);
        QCOMPARE(held.load(), 1);
        QCOMPARE(app.menu()->itemCount(0), 0);
        QCOMPARE(app.menu()->itemCount(1), 0);
    }

    // Ten searches, each started once the previous one's chain asked for its late title page: the list
    // ends with the last title's rows alone, however the earlier chains come back.
    void quickSearchesListOnlyTheLastTitle() {
        HeldSite site;
        site.delayTitlePages(200ms);
        AppHarness app(siteHosts(site));
        const std::vector<const CatalogueTitle*> titles = episodeTitles();
        QVERIFY(titles.size() >= 2);
        const CatalogueTitle* last = nullptr;
        for (int search = 0; search < 10; ++search) {
            last = titles.at(static_cast<std::size_t>(search) % titles.size());
            const int requests = site.titleRequests();
            app.typeAndSearch(nameOf(*last));
            QTRY_VERIFY_WITH_TIMEOUT(site.titleRequests() > requests, kLoadTimeoutMs);
        }
        QTRY_COMPARE_WITH_TIMEOUT(app.labels(), expectedLabels(*last), kLoadTimeoutMs);
        settle(app);
        QCOMPARE(app.labels(), expectedLabels(*last));
        QCOMPARE(app.poster()->picture(), posterOf(*last));
    }

    // A poster that takes its time: the window goes on answering meanwhile, the poster is shown when it
    // comes, and the rows only after it.
    void slowPosterComesBeforeTheRows() {
        HeldSite site;
        const CatalogueTitle& title = *velmora::portal::findTitleById("qingshixiang");
        site.holdPoster(title.id);
        AppHarness app(siteHosts(site));
        bool posterBeforeFirstRow = false;
        connect(app.episodes()->model(), &QAbstractItemModel::rowsInserted, this,
                [&] { posterBeforeFirstRow = posterBeforeFirstRow || app.poster()->hasPicture(); });

        app.typeAndSearch(nameOf(title));
        QTRY_COMPARE_WITH_TIMEOUT(site.posterRequests(title.id), 1, kLoadTimeoutMs);
        // The event loop runs while the poster is still held.
        bool answered = false;
        QTimer::singleShot(0, this, [&] { answered = true; });
        QTRY_VERIFY(answered);
        QCOMPARE(app.episodes()->rowCount(), 0);
        QCOMPARE(statusText(app), QStringLiteral("正在搜索「青石巷的春天」…"));

        site.releasePosters();
        QTRY_COMPARE_WITH_TIMEOUT(app.labels(), expectedLabels(title), kLoadTimeoutMs);
        QCOMPARE(app.poster()->picture(), posterOf(title));
        QVERIFY(posterBeforeFirstRow);
    }

    // The first search's poster arrives after the second search's: it never replaces it, and the first
    // search adds no rows.
    void latePosterOfAnEarlierSearchIsDropped() {
        HeldSite site;
        const CatalogueTitle& first = *velmora::portal::findTitleById("qingshixiang");
        const CatalogueTitle& second = *velmora::portal::findTitleById("yunling");
        site.holdPoster(first.id);
        AppHarness app(siteHosts(site));

        app.typeAndSearch(nameOf(first));
        QTRY_COMPARE_WITH_TIMEOUT(site.posterRequests(first.id), 1, kLoadTimeoutMs);
        app.typeAndSearch(nameOf(second));
        QTRY_COMPARE_WITH_TIMEOUT(app.labels(), expectedLabels(second), kLoadTimeoutMs);
        QCOMPARE(app.poster()->picture(), posterOf(second));

        site.releasePosters();
        settle(app);
        QCOMPARE(app.poster()->picture(), posterOf(second));
        QCOMPARE(app.labels(), expectedLabels(second));
        QCOMPARE(statusText(app), QStringLiteral("「云岭守望者」：找到 24 集"));
    }

    void statusLineTells() {
        HeldSite site;
        const CatalogueTitle& title = *velmora::portal::findTitleById("qingshixiang");
        const CatalogueTitle& broken = *velmora::portal::findTitleById("zhulin");
        site.failTitlePage(broken.id);
        AppHarness app(siteHosts(site));
        QCOMPARE(app.window().findChild<QLabel*>(QStringLiteral("状态栏1"))->geometry().top() >= 664, true);

        app.typeAndSearch(nameOf(title));
        QCOMPARE(statusText(app), QStringLiteral("正在搜索「青石巷的春天」…"));
        QTRY_COMPARE_WITH_TIMEOUT(statusText(app), QStringLiteral("「青石巷的春天」：找到 40 集"),
                                  kLoadTimeoutMs);
        QCOMPARE(app.episodes()->rowCount(), 40);
        QTRY_VERIFY_WITH_TIMEOUT(app.poster()->hasPicture(), kLoadTimeoutMs);

        app.doubleClickRow(0);
        QCOMPARE(statusText(app), QStringLiteral("正在用主线路播放第 1 集"));

        // A search page without a poster block: nothing is listed, and neither the previous title's
        // rows nor its poster stay.
        app.typeAndSearch(QStringLiteral("没有这部片"));
        QTRY_COMPARE_WITH_TIMEOUT(statusText(app), QStringLiteral("没有找到「没有这部片」"), kLoadTimeoutMs);
        settle(app);
        QCOMPARE(app.episodes()->rowCount(), 0);
        QVERIFY(!app.poster()->hasPicture());

        // Every request for the title page fails: the numbered failure text of the last one is shown.
        const QString portalFailed = QStringLiteral("网站没有响应：");
        app.typeAndSearch(nameOf(broken));
        QTRY_VERIFY_WITH_TIMEOUT(statusText(app).startsWith(portalFailed), kLoadTimeoutMs);
        const QString failure = statusText(app).mid(portalFailed.size());
        QVERIFY2(QRegularExpression(QStringLiteral("^7\\d\\d \\S")).match(failure).hasMatch(),
                 qPrintable(failure));
        QCOMPARE(app.episodes()->rowCount(), 0);
    }

    // Nothing listens on the search host, so the search page itself never loads: the status line says
    // so instead of telling the user it is still searching.
    void searchPageThatDoesNotLoad() {
        AppHarness app(velmora::app::testing::unreachableHosts());
        // The log names the page, for a bug report.
        QTest::ignoreMessage(QtWarningMsg, "page did not load: http://127.0.0.1:1/index.php?kw=%78");
        app.typeAndSearch(QStringLiteral("x"));
        QTRY_COMPARE_WITH_TIMEOUT(statusText(app), QStringLiteral("网站没有响应：搜索页面打不开"),
                                  kLoadTimeoutMs);
        QCOMPARE(app.episodes()->rowCount(), 0);
    }

    // A title may hold what looks like a place marker of the text; it is shown as typed.
    void foundTextNamesTheTitleAndCount_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain title") << "青石巷的春天" << 40 << "「青石巷的春天」：找到 40 集";
        QTest::newRow("title holding %2") << "第%2季" << 5 << "「第%2季」：找到 5 集";
        QTest::newRow("title holding %1 and %2") << "%1与%2" << 12 << "「%1与%2」：找到 12 集";
        QTest::newRow("title holding %L1 and %99") << "%L1 %99" << 3 << "「%L1 %99」：找到 3 集";
    }

    void foundTextNamesTheTitleAndCount() {
        QFETCH(QString, title);
        QFETCH(int, rows);
        QFETCH(QString, expected);
        QCOMPARE(status::found(title, rows), expected);
    }

    void playingTextNamesTheRowAndLine_data() {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("expected");
        QTest::newRow("numbered episode") << "12"
                                          << "主线路2"
                                          << "正在用主线路2播放第 12 集";
        QTest::newRow("tile title") << "上集"
                                    << "备用线路1"
                                    << "正在用备用线路1播放「上集」";
        QTest::newRow("viewing source") << "观看来源3"
                                        << "主线路"
                                        << "正在用主线路播放「观看来源3」";
    }

    void playingTextNamesTheRowAndLine() {
        QFETCH(QString, label);
        QFETCH(QString, line);
        QFETCH(QString, expected);
        QCOMPARE(status::playing(label, line), expected);
    }
};

QTEST_MAIN(SearchStatusTest)
#include "search_status_test.moc"
