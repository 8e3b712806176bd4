// The main window as the program builds it: geometry, title, every control with its name, kind,
// place, visibility and caption, the list's columns, the roller menu's groups and font, the link's
// colours, and start-up with no portal reachable.

#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWindow>

#include "app/AppHarness.h"
#include "app/EpisodeList.h"
#include "app/HyperlinkLabel.h"
#include "app/PictureBox.h"
#include "app/RollerMenu.h"
#include "app/web/HtmlView.h"

using namespace std::chrono_literals;
using velmora::app::EpisodeList;
using velmora::app::HyperlinkLabel;
using velmora::app::PictureBox;
using velmora::app::RollerMenu;
using velmora::app::testing::AppHarness;

// Every test runs against its own window: init builds a harness, the test reads or drives the
// controls through it, and cleanup destroys it. Nothing one test changes, such as a pressed link
// or a started web view, is seen by the next, so the tests can run alone or in any order.
class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    // With the unreachable hosts no test here waits for real content; startUpWithNoPortal shows
    // these addresses as port 1 on 127.0.0.1.
    void init() { app_ = std::make_unique<AppHarness>(velmora::app::testing::unreachableHosts()); }
    // Qt Test calls this after a failed test too, so a half-finished window is gone before the
    // next init.
    void cleanup() { app_.reset(); }

    // For a top-level widget pos() includes the window frame while size() leaves it out, so the
    // two checks measure different rectangles.
    void windowGeometryAndTitle() {
        QWidget& window = app_->window();
        QCOMPARE(window.pos(), QPoint(50, 50));
        QCOMPARE(window.size(), QSize(1052, 693));
        QCOMPARE(window.windowTitle(), QStringLiteral("Velmora影视~（单击获取信息，双击播放）"));
    }

    // The values of each row must follow the column order and types, since controls() fetches them
    // by name and type. Plain literals arrive as QString, decoded as UTF-8.
    void controls_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<bool>("hidden");
        QTest::addColumn<bool>("focusable");
        QTest::addColumn<QString>("caption");

        QTest::newRow("编辑框2 hidden line prefix")
            << "编辑框2"
            << "QLineEdit" << QRect(824, 144, 8, 16) << true << true << QString();
        QTest::newRow("透明标签1 prompt")
            << "透明标签1"
            << "QLabel" << QRect(208, 8, 104, 16) << false << false << "请输入全名搜索：";
        // Classes inside a namespace need their qualified name here, because inherits() compares
        // it with the meta-object's class name.
        QTest::newRow("超级链接框1 line link") << "超级链接框1"
                                               << "velmora::app::HyperlinkLabel" << QRect(688, 8, 168, 16)
                                               << false << false << "播放卡慢？点我更换播放线路";
        QTest::newRow("按钮1 search") << "按钮1"
                                      << "QPushButton" << QRect(488, 3, 104, 24) << false << true << "搜索";
        QTest::newRow("编辑框1 keyword")
            << "编辑框1"
            << "QLineEdit" << QRect(304, 8, 176, 18) << false << true << QString();
        // The rectangles tile the window: this view starts at x = 200, where the roller menu ends,
        // and reaches 200 + 656 = 856, where the list and the poster start. The poster is 184 high
        // and the list begins at y = 184.
        QTest::newRow("超文本浏览框2 player")
            << "超文本浏览框2"
            << "velmora::app::HtmlView" << QRect(200, 32, 656, 632) << false << true << QString();
        QTest::newRow("超级列表框1 episodes")
            << "超级列表框1"
            << "velmora::app::EpisodeList" << QRect(856, 184, 192, 480) << false << true << QString();
        QTest::newRow("图片框1 poster")
            << "图片框1"
            << "velmora::app::PictureBox" << QRect(856, 0, 184, 184) << false << false << QString();
        // This rectangle lies inside the player's, so the loader has to stay hidden or the two
        // views would overlap.
        QTest::newRow("超文本浏览框1 loader")
            << "超文本浏览框1"
            << "velmora::app::HtmlView" << QRect(232, 48, 80, 48) << true << true << QString();
        QTest::newRow("卷帘式菜单1 roller menu")
            << "卷帘式菜单1"
            << "velmora::app::RollerMenu" << QRect(0, 0, 200, 664) << false << true << QString();
    }

    void controls() {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(QRect, geometry);
        QFETCH(bool, hidden);
        QFETCH(bool, focusable);
        QFETCH(QString, caption);

        // The search covers all descendants, so a duplicate name fails even when it is nested in
        // another control. The size check returns on a mismatch, which keeps first() off an empty
        // list.
        const QList<QWidget*> matches = app_->window().findChildren<QWidget*>(name);
        QCOMPARE(matches.size(), 1);
        QWidget* control = matches.first();
        QVERIFY2(control->inherits(kind.toLatin1().constData()), control->metaObject()->className());
        // A direct child has its geometry in the window's own coordinates, which the next
        // comparison relies on.
        QCOMPARE(control->parentWidget(), &app_->window());
        QCOMPARE(control->geometry(), geometry);
        // isHidden() tells whether the control itself is hidden; isVisible() would also depend on
        // the window being shown.
        QCOMPARE(control->isHidden(), hidden);
        QCOMPARE(control->focusPolicy() != Qt::NoFocus, focusable);
        // A label whose row has no caption is not compared, so an empty caption says nothing about
        // its text. Buttons are compared in either case.
        if (auto* label = qobject_cast<QLabel*>(control); label != nullptr && !caption.isEmpty()) {
            QCOMPARE(label->text(), caption);
        }
        if (auto* button = qobject_cast<QPushButton*>(control)) {
            QCOMPARE(button->text(), caption);
        }
    }

    void episodeListColumns() {
        EpisodeList* list = app_->episodes();
        QCOMPARE(list->columnCount(), 2);
        QCOMPARE(list->headerItem()->text(0), QStringLiteral("集数："));
        QCOMPARE(list->headerItem()->text(1), QStringLiteral("地址："));
        QCOMPARE(list->columnWidth(0), 100);
        QCOMPARE(list->columnWidth(1), 200);
        QCOMPARE(list->rowCount(), 0);
    }

    // SimSun is requested; where it is missing the fallback must still draw Chinese.
    void rollerMenuGroupsAndFont() {
        RollerMenu* menu = app_->menu();
        // The two list groups, then the titles watched.
        QCOMPARE(menu->groupCount(), 3);
        // The two-argument itemText reads a row within a group. It hides the base class's function
        // of that name, so the group titles below need the QToolBox qualifier.
        QCOMPARE(menu->itemText(0, 0), QString());
        QCOMPARE(menu->QToolBox::itemText(0), QStringLiteral("最新电视剧："));
        QCOMPARE(menu->QToolBox::itemText(1), QStringLiteral("最火动漫："));
        QCOMPARE(menu->QToolBox::itemText(2), QStringLiteral("最近观看："));

        const QFont font = menu->font();
        // families() holds the names requested, not the font found, so this passes without SimSun
        // installed; the inFont check at the end tests what can be drawn.
        QCOMPARE(font.families().value(0), QStringLiteral("SimSun"));
        QVERIFY(font.families().size() > 1);
        QCOMPARE(font.pixelSize(), 12);
        QCOMPARE(font.weight(), QFont::Normal);
        QCOMPARE(menu->groupView(1)->font().pixelSize(), 12);
        QVERIFY2(QFontMetrics(font).inFont(QChar(u'剧')), qPrintable(QFontInfo(font).family()));
    }

    // No target, so "visited" means pressed once; the pointer over it wins over both.
    void hyperlinkColours() {
        HyperlinkLabel* link = app_->lineLink();
        QCOMPARE(HyperlinkLabel::kOrdinaryColor, QColor(128, 128, 0));
        QCOMPARE(HyperlinkLabel::kVisitedColor, QColor(128, 0, 0));
        QCOMPARE(HyperlinkLabel::kHoverColor, QColor(51, 153, 255));
        QCOMPARE(link->palette().color(QPalette::WindowText), HyperlinkLabel::kOrdinaryColor);

        // A press without a release is enough to turn the link visited.
        QTest::mousePress(link, Qt::LeftButton);
        QCOMPARE(link->palette().color(QPalette::WindowText), HyperlinkLabel::kVisitedColor);
        // The enter and leave events are sent directly, so the result does not depend on where the
        // real pointer is. Leaving must bring back the visited colour, not the ordinary one.
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QApplication::sendEvent(link, &enter);
        QCOMPARE(link->palette().color(QPalette::WindowText), HyperlinkLabel::kHoverColor);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(link, &leave);
        QCOMPARE(link->palette().color(QPalette::WindowText), HyperlinkLabel::kVisitedColor);
    }

    // Nothing reachable: the window still comes up with line 0 current, both groups stay empty, the
    // loader was started all the same, and a typed search still points the loader view at the portal.
    void startUpWithNoPortal() {
        QCOMPARE(app_->prefixBox()->text(), QStringLiteral("https://127.0.0.1:1/webcloud/?v="));
        QCOMPARE(app_->poster()->displayMode(), int(PictureBox::FitKeepAspect));
        QVERIFY(app_->state().g_pageHtml.copy().empty());
        QVERIFY(app_->state().g_animeListHtml.copy().empty());
        QVERIFY(app_->state().g_menuThread.load() != 0);
        // Wait for the workers first, then run the event loop for anything they queued. Counts
        // read earlier could be zero only because nothing had arrived yet.
        QVERIFY(app_->window().workers()->waitIdle(5s));
        QCoreApplication::processEvents();
        QCOMPARE(app_->menu()->itemCount(0), 0);
        QCOMPARE(app_->menu()->itemCount(1), 0);

        app_->typeAndSearch(QStringLiteral("abc"));
        // The letters abc are the bytes 61, 62 and 63 in hexadecimal, each written with a percent
        // sign.
        QCOMPARE(app_->loader()->address(),
                 QUrl(QStringLiteral("http://127.0.0.1:1/index.php?kw=%61%62%63")));
    }

    // The window is created once: both views starting their engine when first needed (the player when
    // its page is asked for, the loader with a search) leave the native window it was shown with in
    // place.
    void nativeWindowSurvivesTheViewsStarting() {
        const WId shown = app_->window().winId();
        // QPointer turns null if the window object is destroyed, so a replacement cannot pass as
        // the old one.
        const QPointer<QWindow> handle = app_->window().windowHandle();
        QVERIFY(handle != nullptr);

        // The view's focus proxy is the widget the engine draws in; once it is visible, the engine
        // has really joined the window.
        const auto engineWidgetShown = [this] {
            const auto* view = app_->player()->findChild<QWebEngineView*>();
            return view != nullptr && view->focusProxy() != nullptr && view->focusProxy()->isVisible();
        };
        QVERIFY(app_->player()->page() != nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(engineWidgetShown(), velmora::app::testing::kLoadTimeoutMs);
        app_->typeAndSearch(QStringLiteral("abc"));
        // A nonzero process id shows the loader's engine is running, even though its address
        // cannot be reached.
        QTRY_VERIFY_WITH_TIMEOUT(app_->loader()->page()->renderProcessPid() != 0,
                                 velmora::app::testing::kLoadTimeoutMs);

        QCOMPARE(app_->window().windowHandle(), handle.data());
        // The same QWindow can be given a new native window, so the id is compared as well as the
        // object.
        QCOMPARE(app_->window().winId(), shown);
    }

private:
    std::unique_ptr<AppHarness> app_;
};

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
