// Searching end to end against the sample portal: the menu filled at start-up, a typed search for each
// page layout (poster and rows), Enter in the keyword box, a menu click, and the search address as it
// reaches the server.

#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <mutex>
#include <vector>

#include "app/AppHarness.h"
#include "app/EpisodeList.h"
#include "app/PictureBox.h"
#include "app/RollerMenu.h"
#include "app/web/HtmlView.h"
#include "loopback/LoopbackServer.h"
#include "sample-portal/PngImage.h"
#include "sample-portal/PortalPages.h"
#include "text/CodePage.h"

using namespace std::chrono_literals;
using velmora::app::testing::AppHarness;
using velmora::app::testing::kLoadTimeoutMs;
using velmora::app::testing::TestPortal;
namespace portal = velmora::portal;

namespace {

const portal::CatalogueTitle& titleNamed(const QString& name) {
    const portal::CatalogueTitle* title = portal::findTitleByName(name.toStdString());
    if (title == nullptr) {
        qFatal("no title %s in the catalogue", qPrintable(name));
    }
    return *title;
}

// Answers every request with an empty page and keeps the request targets, as sent.
class RecordingSite {
public:
    RecordingSite()
        : server_(
              [this](const velmora::loopback::Request& request, velmora::loopback::Connection& connection) {
                  {
                      const std::lock_guard lock(mutex_);
                      targets_.push_back(request.target);
                  }
                  velmora::loopback::Response response;
                  response.headers = {{"Content-Type", "text/html; charset=utf-8"}};
                  response.body = "<html><body></body></html>";
                  connection.respond(response);
              }) {}

    std::string host() const { return "127.0.0.1:" + std::to_string(server_.port()); }
    std::vector<std::string> targets() const {
        const std::lock_guard lock(mutex_);
        return targets_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> targets_;
    velmora::loopback::LoopbackServer server_;
};

}  // namespace

class SearchTest : public QObject {
    Q_OBJECT

private slots:
    void init() { app_ = std::make_unique<AppHarness>(portal_.hosts()); }
    void cleanup() { app_.reset(); }

    // Start-up stores both list pages converted to GBK before the loader runs, and the loader puts
    // each page's titles into its group in page order. The pages are read off the UI thread.
    void startUpFillsBothGroupsInPageOrder() {
        QVERIFY(app_->state().g_menuThread.load() != 0);
        QTRY_COMPARE_WITH_TIMEOUT(app_->state().g_animeListHtml.copy(),
                                  velmora::text::utf8ToGbk(portal::listPage(portal::Group::Anime)),
                                  kLoadTimeoutMs);

        const QStringList tvSeries = velmora::app::testing::titlesOf(portal::Group::TvSeries);
        const QStringList anime = velmora::app::testing::titlesOf(portal::Group::Anime);
        QTRY_COMPARE_WITH_TIMEOUT(app_->menu()->itemCount(1), anime.size(), kLoadTimeoutMs);
        QStringList group0;
        QStringList group1;
        for (int item = 0; item < app_->menu()->itemCount(0); ++item) {
            group0.append(app_->menu()->itemText(0, item));
        }
        for (int item = 0; item < app_->menu()->itemCount(1); ++item) {
            group1.append(app_->menu()->itemText(1, item));
        }
        QCOMPARE(group0, tvSeries);
        QCOMPARE(group1, anime);
        // Nothing else replaced the TV-series page yet: no search ran.
        QCOMPARE(app_->state().g_pageHtml.copy(),
                 velmora::text::utf8ToGbk(portal::listPage(portal::Group::TvSeries)));
    }

    void typedSearch_data() {
        QTest::addColumn<QString>("title");
        QTest::newRow("episodes, 40 of them") << QStringLiteral("青石巷的春天");
        QTest::newRow("episodes, page in GBK") << QStringLiteral("云岭守望者");
        QTest::newRow("tiles") << QStringLiteral("白鹭归来");
        QTest::newRow("tiles, page in GBK") << QStringLiteral("小镇旧事");
        QTest::newRow("viewing sources") << QStringLiteral("远山来信");
    }

    // The poster arrives byte for byte and every row of the title's layout appears in page order,
    // each address on the portal.
    void typedSearch() {
        QFETCH(QString, title);
        const portal::CatalogueTitle& entry = titleNamed(title);

        app_->typeAndSearch(title);
        const QStringList expected = velmora::app::testing::expectedLabels(entry);
        QTRY_COMPARE_WITH_TIMEOUT(app_->episodes()->rowCount(), expected.size(), kLoadTimeoutMs);
        QVERIFY(app_->window().workers()->waitIdle(10s));
        QCoreApplication::processEvents();
        QCOMPARE(app_->labels(), expected);
        const QString portalPrefix = QString::fromStdString(portal_.portal().baseUrl() + "/");
        for (const QString& address : app_->addresses()) {
            QVERIFY2(address.startsWith(portalPrefix), qPrintable(address));
        }

        QVERIFY(app_->poster()->hasPicture());
        QCOMPARE(app_->poster()->picture(), QByteArray::fromStdString(portal::posterPng(entry.id)));
        // Display mode 1: the poster fits the box and keeps its proportions.
        const QSize shown = app_->poster()->pixmap().size();
        QVERIFY(shown.width() <= 184 && shown.height() <= 184);
        QVERIFY(shown.width() == 184 || shown.height() == 184);
        QCOMPARE(app_->keywordBox()->text(), title);
    }

    void enterInKeywordBoxSearches() {
        const portal::CatalogueTitle& entry = titleNamed(QStringLiteral("机关猫少女"));
        app_->keywordBox()->setFocus();
        app_->keywordBox()->insert(QString::fromStdString(entry.name));
        QTest::keyClick(app_->keywordBox(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(app_->episodes()->rowCount(), entry.parts, kLoadTimeoutMs);
    }

    // A menu item searches its own text and leaves the keyword box alone.
    void menuClickSearches() {
        const portal::CatalogueTitle& entry = titleNamed(QStringLiteral("星砂旅人"));
        QTRY_VERIFY_WITH_TIMEOUT(app_->menu()->itemCount(1) > 0, kLoadTimeoutMs);
        app_->keywordBox()->setText(QStringLiteral("不是这个"));

        app_->menu()->setCurrentIndex(1);
        QTableView* anime = app_->menu()->groupView(1);
        const QModelIndexList items =
            anime->model()->match(anime->model()->index(0, 0), Qt::DisplayRole,
                                  QString::fromStdString(entry.name), -1, Qt::MatchExactly);
        QCOMPARE(items.size(), 1);
        QTest::mouseClick(anime->viewport(), Qt::LeftButton, {}, anime->visualRect(items.first()).center());

        QTRY_COMPARE_WITH_TIMEOUT(app_->episodes()->rowCount(), entry.parts, kLoadTimeoutMs);
        QCOMPARE(app_->labels(), velmora::app::testing::expectedLabels(entry));
        QCOMPARE(app_->keywordBox()->text(), QStringLiteral("不是这个"));
    }

    // A new search empties the list at once, before its page has loaded.
    void newSearchEmptiesTheList() {
        const portal::CatalogueTitle& entry = titleNamed(QStringLiteral("机关猫少女"));
        app_->typeAndSearch(QString::fromStdString(entry.name));
        QTRY_COMPARE_WITH_TIMEOUT(app_->episodes()->rowCount(), entry.parts, kLoadTimeoutMs);
        QVERIFY(app_->window().workers()->waitIdle(10s));

        app_->typeAndSearch(QStringLiteral("没有这部片"));
        QCOMPARE(app_->episodes()->rowCount(), 0);
    }

    void searchAddressOnTheWire_data() {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QString>("target");
        QTest::newRow("empty keyword: nothing after kw=") << QString() << "/index.php?kw=";
        // Every byte is escaped, letters included, and arrives as escaped.
        QTest::newRow("letters") << "abc"
                                 << "/index.php?kw=%61%62%63";
        QTest::newRow("space is %20, never +") << "a b"
                                               << "/index.php?kw=%61%20%62";
        QTest::newRow("Chinese as escaped UTF-8 bytes") << "青石"
                                                        << "/index.php?kw=%E9%9D%92%E7%9F%B3";
        QTest::newRow("reserved characters stay escaped") << "a&b=c"
                                                          << "/index.php?kw=%61%26%62%3D%63";
    }

    // What the server receives: the search path and a kw value that decodes to the title's UTF-8 bytes
    // and nothing after it.
    void searchAddressOnTheWire() {
        QFETCH(QString, keyword);
        QFETCH(QString, target);
        RecordingSite site;
        velmora::hosts::HostConfig hosts = portal_.hosts();
        hosts.searchHost = site.host();
        app_.reset();
        app_ = std::make_unique<AppHarness>(hosts);

        app_->typeAndSearch(keyword);
        QTRY_VERIFY_WITH_TIMEOUT(!site.targets().empty(), kLoadTimeoutMs);
        const std::string received = site.targets().front();
        QCOMPARE(QString::fromStdString(received), target);
        QCOMPARE(velmora::loopback::percentDecode(received.substr(received.find('=') + 1)),
                 keyword.toStdString());
    }

private:
    TestPortal portal_;
    std::unique_ptr<AppHarness> app_;
};

QTEST_MAIN(SearchTest)
#include "search_test.moc"
