// Several portals on the real window: the chooser, a search on the second sample portal (poster, rows,
// sources), a search on 全部 listing both portals' candidates, a row of the second portal played through
// the line, a user's rule winning over the installed one, a rule that does not load reported with its
// line while the others work, and a portal whose page changed told apart from a title it does not have.

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTableView>
#include <QTest>

#include "app/AppHarness.h"
#include "app/EpisodeList.h"
#include "app/MainWindow.h"
#include "app/PictureBox.h"
#include "app/RollerMenu.h"
#include "app/playback/EpisodePlayback.h"
#include "app/portals/CandidatePanel.h"
#include "app/web/HtmlView.h"
#include "app/web/PlayerControl.h"
#include "library/OpenLibrary.h"
#include "loopback/LoopbackServer.h"
#include "sample-portal/QingyouPortal.h"
#include "text/CodePage.h"

using velmora::app::testing::AppHarness;
using velmora::app::testing::kLoadTimeoutMs;
using velmora::app::testing::TemporaryHome;
using velmora::app::testing::TestPortal;

namespace {

// Looked up by object name, so the result is null once the widget bears another name; the chooser
// test checks for that before it relies on the box.
QComboBox* chooser(AppHarness& app) {
    return app.window().findChild<QComboBox*>(QStringLiteral("网站选择框"));
}

QComboBox* sources(AppHarness& app) {
    return app.window().findChild<QComboBox*>(QStringLiteral("片源选择框"));
}

// The variable is read at each call and not cached, so the path follows the home in force for the
// current test.
QString userPortalFolder() {
    return qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/velmora/portals");
}

// The installed qingyou rule of the build tree, as text.
QByteArray installedQingyouRule() {
    // The macro has to expand to a string literal: it is joined with the path at compile time
    // inside QStringLiteral.
    QFile file(QStringLiteral(VELMORA_BUILD_ROOT "/data/portals/qingyou.toml"));
    if (!file.open(QIODevice::ReadOnly)) {
        // QVERIFY leaves with a bare return, which a function returning a value cannot use, so a
        // missing file stops the whole run here.
        qFatal("no installed qingyou.toml");
    }
    return file.readAll();
}

// Call this before the AppHarness is built, as each caller does: the tests look at the rules right
// after the window exists.
void writeUserRule(const QString& name, const QByteArray& text) {
    QDir().mkpath(userPortalFolder());
    QFile file(userPortalFolder() + QLatin1Char('/') + name);
    // A short write counts as a failure too, so a test never goes on with half a rule. Opening for
    // writing replaces a file of the same name.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) {
        qFatal("cannot write the user's rule");
    }
}

// The second portal's search answer after a redesign: the candidates moved from "list" to "data".
class RedesignedPortal {
public:
    // Every request gets this same answer, whatever its path or title. It is valid JSON with a
    // candidate in it, so a search fails only because /list is absent, not because the reply is
    // empty or malformed.
    RedesignedPortal()
        : server_([](const velmora::loopback::Request&, velmora::loopback::Connection& connection) {
              velmora::loopback::Response response;
              response.headers = {{"Content-Type", "application/json; charset=utf-8"}};
              response.body = R"({"code":200,"data":[{"name":"雪原追光","detail":"/detail/xueyuan.html"}]})";
              connection.respond(response);
          }) {}
    // Host and port without a scheme, the form VELMORA_PORTAL_HOSTS takes after "qingyou.site=".
    std::string host() const { return "127.0.0.1:" + std::to_string(server_.port()); }

private:
    velmora::loopback::LoopbackServer server_;
};

}  // namespace

// The two sample portals live as long as the test object, so their request counts run on from one
// test to the next; the home is made anew for each test and each data row.
class PortalsTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test function. The mapping has to be in the environment before a test
    // builds its AppHarness, so that the qingyou rule's host leads to the local sample portal.
    void init() {
        home_ = std::make_unique<TemporaryHome>();
        qputenv("VELMORA_PORTAL_HOSTS", QByteArray::fromStdString("qingyou.site=" + qingyou_.host()));
    }
    void cleanup() {
        // The harness is a local of the test function, so it is already gone when its home is
        // removed here.
        home_.reset();
        qunsetenv("VELMORA_PORTAL_HOSTS");
    }

    void chooserOffersTheBuiltInPortalFirstThenTheRulesThenAll() {
        AppHarness app(portal_.hosts());
        QComboBox* box = chooser(app);
        QVERIFY(box != nullptr);
        QCOMPARE(box->geometry(), QRect(594, 3, 72, 24));
        // Each name shows whole in the closed box (the field left of the arrow).
        QStyleOptionComboBox option;
        // Copies the box's rectangle, font and state into the option; without it the style would
        // compute the edit field for an empty rectangle.
        option.initFrom(box);
        const QRect field =
            box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
        QStringList items;
        for (int i = 0; i < box->count(); ++i) {
            items.append(box->itemText(i));
            QVERIFY2(box->fontMetrics().horizontalAdvance(box->itemText(i)) <= field.width(),
                     qPrintable(box->itemText(i)));
        }
        // The other tests pick portals by these positions: 0 is the built-in one, 1 is qingyou, 2
        // is 全部.
        QCOMPARE(items, (QStringList{QStringLiteral("内置网站"), QStringLiteral("青柚影视"),
                                     QStringLiteral("全部")}));
        QCOMPARE(box->currentIndex(), 0);
        QCOMPARE(app.window().listedPortal(), std::string("builtin"));
    }

    void searchOnTheSecondPortalFillsPosterListAndSources() {
        AppHarness app(portal_.hosts());
        // Taken as a baseline because earlier tests may have searched the same portal object; only
        // the difference counts.
        const std::size_t builtinSearches = portal_.portal().requestCount("/index.php");
        chooser(app)->setCurrentIndex(1);
        app.typeAndSearch(QStringLiteral("雪原追光"));
        QTRY_COMPARE_WITH_TIMEOUT(app.episodes()->rowCount(), 30, kLoadTimeoutMs);
        QCOMPARE(app.episodes()->cellText(0, 0), QStringLiteral("极速云 第1集"));
        QCOMPARE(app.episodes()->cellText(0, 1),
                 QString::fromStdString(qingyou_.baseUrl() + "/play/xueyuan/1/1.html"));
        // The picture is awaited on its own: the rows being there does not mean that it has
        // loaded.
        QTRY_VERIFY_WITH_TIMEOUT(app.poster()->hasPicture(), kLoadTimeoutMs);
        QCOMPARE(app.window().listedPortal(), std::string("qingyou"));
        QCOMPARE(app.statusText(), QStringLiteral("「雪原追光」：找到 30 集"));
        // Nothing of the built-in portal's search ran.
        QCOMPARE(portal_.portal().requestCount("/index.php"), builtinSearches);

        QComboBox* box = sources(app);
        QVERIFY(box->isVisible());
        QCOMPARE(box->count(), 3);
        QCOMPARE(box->itemText(1), QStringLiteral("高清源"));
        // Setting the index from code does not emit activated, which Qt keeps for a user's choice,
        // so the signal is emitted by hand to stand for the click.
        box->setCurrentIndex(1);
        emit box->activated(1);
        // Compared without waiting: the switch to another source has to fill the list before the
        // signal returns. The source shows in the address as well, /1/1.html becoming /2/1.html.
        QCOMPARE(app.episodes()->cellText(0, 0), QStringLiteral("高清源 第1集"));
        QCOMPARE(app.episodes()->cellText(0, 1),
                 QString::fromStdString(qingyou_.baseUrl() + "/play/xueyuan/2/1.html"));
        QCOMPARE(app.episodes()->geometry(), QRect(856, 208, 192, 456));
    }

    void searchOnAllListsBothPortalsCandidatesAndOpensTheOneChosen() {
        AppHarness app(portal_.hosts());
        chooser(app)->setCurrentIndex(2);
        app.typeAndSearch(QStringLiteral("雪原追光"));
        velmora::app::CandidatePanel* panel = app.window().candidatePanel();
        QVERIFY(panel->isVisible());
        // Each portal answers in its own time, so each heading is awaited separately; the group
        // order stays built-in first, qingyou second. One result and two make the 3 of the status
        // line.
        QTRY_COMPARE_WITH_TIMEOUT(panel->heading(0), QStringLiteral("内置网站：1 个结果"), kLoadTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(panel->heading(1), QStringLiteral("青柚影视：2 个结果"), kLoadTimeoutMs);
        QCOMPARE(panel->candidateTitle(1, 1), QStringLiteral("雪原追光 第二季"));
        QCOMPARE(panel->candidateTitle(0, 0), QStringLiteral("雪原追光"));
        QCOMPARE(app.statusText(), QStringLiteral("「雪原追光」：2 个网站找到 3 个结果"));
        // Candidates alone list no episodes; rows come only after one is chosen.
        QCOMPARE(app.episodes()->rowCount(), 0);

        // Group and row both count from 0: the second candidate of the second portal, 雪原追光 第二季.
        // The xueyuan2 in the address below proves that it was opened and not the first one.
        panel->choose(1, 1);
        QTRY_VERIFY_WITH_TIMEOUT(app.episodes()->rowCount() > 0, kLoadTimeoutMs);
        QCOMPARE(app.episodes()->cellText(0, 1),
                 QString::fromStdString(qingyou_.baseUrl() + "/play/xueyuan2/1/1.html"));
        // The rows' own portal is reported, although the search was made with 全部 chosen.
        QCOMPARE(app.window().listedPortal(), std::string("qingyou"));
    }

    void aRowOfTheSecondPortalPlaysThroughTheCurrentLine() {
        AppHarness app(portal_.hosts());
        chooser(app)->setCurrentIndex(1);
        app.typeAndSearch(QStringLiteral("雪原追光"));
        QTRY_COMPARE_WITH_TIMEOUT(app.episodes()->rowCount(), 30, kLoadTimeoutMs);
        // Row 2 is the third episode, hence 3.html below. The player's address is the line's
        // prefix followed by the portal's full episode address.
        app.doubleClickRow(2);
        QCOMPARE(app.player()->address(),
                 QUrl(app.prefixBox()->text() + QString::fromStdString(qingyou_.baseUrl()) +
                      QStringLiteral("/play/xueyuan/1/3.html")));
        QVERIFY(app.window().playback().playing());
        QVERIFY(!app.window().candidatePanel()->isVisible());
    }

    // What plays from the second portal is kept as its: the library's record, and the watched title
    // searched again on that portal from the recent group.
    void theLibraryKeepsWhichPortalATitleCameFrom() {
        {
            // The block ends the first run of the program before the library file is opened
            // directly, and the next block closes that library before the second run starts.
            AppHarness app(portal_.hosts());
            AppHarness::confirmLine(app.openLineWindow(),
                                    1);  // line 0 is HTTPS with a certificate not trusted here
            chooser(app)->setCurrentIndex(1);
            app.typeAndSearch(QStringLiteral("雪原追光"));
            QTRY_COMPARE_WITH_TIMEOUT(app.episodes()->rowCount(), 30, kLoadTimeoutMs);
            app.doubleClickRow(1);
            velmora::app::PlayerControl& control = app.playerControl();
            // The recorder writes nothing until the episode really plays, so the double-click
            // alone would leave no history to check.
            QTRY_VERIFY_WITH_TIMEOUT(control.hasVideo() && !control.state().paused, kLoadTimeoutMs);
            control.pause();
            QTRY_VERIFY_WITH_TIMEOUT(control.state().paused, kLoadTimeoutMs);
        }
        {
            auto opened = velmora::library::openLibrary(velmora::library::defaultLibraryFile());
            QVERIFY(opened.library != nullptr);
            const auto history = opened.library->history();
            QCOMPARE(history.size(), std::size_t{1});
            QCOMPARE(history.front().portal, std::string("qingyou"));
            // The library holds the episode name in GBK, so it is converted before the comparison.
            // Row 1 was played, which is 第2集.
            QCOMPARE(QString::fromStdString(velmora::text::gbkToUtf8(history.front().episode)),
                     QStringLiteral("极速云 第2集"));
        }
        AppHarness app(portal_.hosts());
        const std::size_t builtinSearches = portal_.portal().requestCount("/index.php");
        velmora::app::RollerMenu* menu = app.menu();
        QTRY_COMPARE_WITH_TIMEOUT(menu->itemCount(velmora::app::MainWindow::kRecentGroup), 1, kLoadTimeoutMs);
        // The new window starts on the built-in portal, so the index 1 seen after the click can
        // only come from the watched title's record.
        QCOMPARE(chooser(app)->currentIndex(), 0);
        // The group is opened first so that its table is laid out and the row has a real rectangle
        // to click.
        menu->setCurrentIndex(velmora::app::MainWindow::kRecentGroup);
        QTableView* view = menu->groupView(velmora::app::MainWindow::kRecentGroup);
        // visualRect gives viewport coordinates, and an item view takes its mouse events there, so
        // the click goes to the viewport and not to the view.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->visualRect(view->model()->index(0, 0)).center());
        QCOMPARE(chooser(app)->currentIndex(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(app.episodes()->rowCount(), 30, kLoadTimeoutMs);
        // Row 1 again: the search also finds the episode watched in the first run, 第2集, and
        // selects it.
        QTRY_COMPARE_WITH_TIMEOUT(app.episodes()->selectedRow(), 1, kLoadTimeoutMs);
        QCOMPARE(portal_.portal().requestCount("/index.php"), builtinSearches);
    }

    // 设置's 网站 page: the portals found and the rules that did not load; a portal left out there is
    // gone from the chooser and from the file's [portals].
    void theSettingsPageListsThePortalsAndLeavesOneOut() {
        // TOML forbids declaring a table twice. The second [portal] stands on the fourth line of
        // this text, which is where the ":4:" expected below comes from.
        writeUserRule(QStringLiteral("broken.toml"), "format = 1\n[portal]\nid = \"broken\"\n[portal]\n");
        AppHarness app(portal_.hosts());
        app.window().openSettings();
        QWidget* window = nullptr;
        // The settings window is a top-level window of its own, so it is sought among the
        // application's windows by object name.
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->objectName() == QStringLiteral("设置")) {
                window = top;
            }
        }
        QVERIFY(window != nullptr);
        auto* list = window->findChild<QListWidget*>(QStringLiteral("网站列表"));
        QVERIFY(list != nullptr);
        // The rule that did not load gets no row; it appears only in the problems label.
        QCOMPARE(list->count(), 2);
        QVERIFY(list->item(0)->text().startsWith(QStringLiteral("内置网站（builtin）")));
        QVERIFY(list->item(1)->text().startsWith(QStringLiteral("青柚影视（qingyou）")));
        // The built-in portal has no check box, so it cannot be left out.
        QCOMPARE(list->item(0)->flags() & Qt::ItemIsUserCheckable, Qt::ItemFlags());
        const QString problems = window->findChild<QLabel*>(QStringLiteral("规则问题"))->text();
        QVERIFY2(problems.contains(userPortalFolder() + QStringLiteral("/broken.toml:4:")),
                 qPrintable(problems));

        // Unchecking changes nothing outside the page until 保存 is clicked; then the open window's
        // chooser follows at once, without a restart.
        list->item(1)->setCheckState(Qt::Unchecked);
        window->findChild<QPushButton*>(QStringLiteral("保存"))->click();
        QStringList items;
        for (int i = 0; i < chooser(app)->count(); ++i) {
            items.append(chooser(app)->itemText(i));
        }
        QCOMPARE(items, (QStringList{QStringLiteral("内置网站"), QStringLiteral("全部")}));
        QFile file(home_->settingsFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray saved = file.readAll();
        // The text is matched exactly, including the single quotes and the spaces inside the
        // brackets, so a change in how the settings are written shows up here.
        QVERIFY2(saved.contains("disabled = [ 'qingyou' ]"), saved.constData());
    }

    void aUserRuleWinsOverTheInstalledOne() {
        QByteArray mine = installedQingyouRule();
        // Only the name changes. The id stays qingyou, so two rules now claim the same portal, and
        // the name in the chooser tells which one is used.
        mine.replace("name = \"青柚影视\"", "name = \"我的青柚\"");
        writeUserRule(QStringLiteral("qingyou.toml"), mine);
        AppHarness app(portal_.hosts());
        QCOMPARE(chooser(app)->itemText(1), QStringLiteral("我的青柚"));
        int installed = 0;
        for (const auto& rule : app.window().foundRules()) {
            if (rule.id == "qingyou") {
                // One comparison covers both rules: the user's has to win and the installed one
                // has to lose.
                QCOMPARE(rule.wins, rule.origin == velmora::portals::Origin::User);
                installed += rule.origin == velmora::portals::Origin::Installed ? 1 : 0;
            }
        }
        // Proves that the losing rule is still listed; without this count the loop would also pass
        // if only the user's rule had been found.
        QCOMPARE(installed, 1);
        chooser(app)->setCurrentIndex(1);
        app.typeAndSearch(QStringLiteral("雪原追光"));
        QTRY_COMPARE_WITH_TIMEOUT(app.episodes()->rowCount(), 30, kLoadTimeoutMs);
    }

    void aBrokenRuleIsReportedWithItsLineWhileTheOthersWork() {
        // The installed rule with a misspelt key on its line 27.
        QByteArray broken = installedQingyouRule();
        // A new id keeps this copy from competing with the installed qingyou rule, which has to go
        // on working below.
        broken.replace("id = \"qingyou\"", "id = \"broken\"");
        broken.replace("title = { json = \"/name\" }", "titel = { json = \"/name\" }");
        writeUserRule(QStringLiteral("broken.toml"), broken);
        AppHarness app(portal_.hosts());
        const QString file = userPortalFolder() + QStringLiteral("/broken.toml");
        QCOMPARE(app.window().ruleProblems().size(), 1);
        QVERIFY2(app.window().ruleProblems().front().startsWith(file + QStringLiteral(":27:1: ")),
                 qPrintable(app.window().ruleProblems().front()));
        QVERIFY2(app.statusText().startsWith(QStringLiteral("有 1 个网站规则没有载入：") + file +
                                             QStringLiteral(":27:1: ")),
                 qPrintable(app.statusText()));
        // The built-in portal, qingyou and 全部: the broken rule adds no entry.
        QCOMPARE(chooser(app)->count(), 3);
        chooser(app)->setCurrentIndex(1);
        app.typeAndSearch(QStringLiteral("雪原追光"));
        QTRY_COMPARE_WITH_TIMEOUT(app.episodes()->rowCount(), 30, kLoadTimeoutMs);
    }

    // Both rows end with an empty episode list, so the status line alone tells the two cases
    // apart.
    void aChangedPageIsToldApartFromATitleThePortalDoesNotHave_data() {
        QTest::addColumn<bool>("redesigned");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("status");
        // The expected message names the step and the pointer that failed, search, items and
        // /list, so the rule's maintainer knows where to look.
        QTest::newRow("redesigned search answer")
            << true << QStringLiteral("雪原追光")
            << QStringLiteral(
                   "「青柚影视」的网页似乎改版了（search: items: JSON pointer /list not found），"
                   "不是没有这部片；请更新它的规则");
        QTest::newRow("a title it does not have")
            << false << QStringLiteral("没有这部片") << QStringLiteral("没有找到「没有这部片」");
    }

    void aChangedPageIsToldApartFromATitleThePortalDoesNotHave() {
        QFETCH(bool, redesigned);
        QFETCH(QString, title);
        QFETCH(QString, status);
        // Declared before the harness so that it is destroyed after it and still answers while the
        // window exists. In the second row it runs unused.
        RedesignedPortal changed;
        if (redesigned) {
            // Replaces the mapping made by init() and so has to come before the harness; cleanup()
            // removes it and the next init() sets the usual one again.
            qputenv("VELMORA_PORTAL_HOSTS", QByteArray::fromStdString("qingyou.site=" + changed.host()));
        }
        AppHarness app(portal_.hosts());
        chooser(app)->setCurrentIndex(1);
        app.typeAndSearch(title);
        QTRY_COMPARE_WITH_TIMEOUT(app.statusText(), status, kLoadTimeoutMs);
        QCOMPARE(app.episodes()->rowCount(), 0);
    }

private:
    TestPortal portal_;
    velmora::portal::QingyouPortal qingyou_;
    // Held by pointer so that init() can make a fresh home and cleanup() can end it between tests.
    std::unique_ptr<TemporaryHome> home_;
};

// Creates the QApplication that widgets need before the tests run. The moc output is included
// after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(PortalsTest)
#include "portals_test.moc"
