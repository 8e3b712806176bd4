// The home view on the real window: at start a card per watched title (poster, episode, position, bar)
// in the player's place; a click on a card resumes the episode at its saved position as a double-click
// on its row would, and a finished last episode goes on to the next one; following and unfollowing the
// current title (the 追番 button, Ctrl+D); the 新 mark once the portal lists a new episode, gone once the
// title is opened; the list's progress bars and the ▶ mark, which a click elsewhere leaves alone.

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "app/AppHarness.h"
#include "app/EpisodeList.h"
#include "app/LineWindow.h"
#include "app/RollerMenu.h"
#include "app/WatchHistory.h"
#include "app/home/FollowWatcher.h"
#include "app/home/HomeView.h"
#include "app/playback/EpisodePlayback.h"
#include "app/web/HtmlView.h"
#include "app/web/PlayerControl.h"
#include "library/OpenLibrary.h"
#include "posters/PosterCache.h"
#include "sample-portal/EpisodeGrowth.h"
#include "settings/FilePaths.h"
#include "text/CodePage.h"

using velmora::app::HomeView;
using velmora::app::PlayerControl;
using velmora::app::testing::AppHarness;
using velmora::app::testing::kLoadTimeoutMs;
using velmora::app::testing::TestPortal;
namespace home = velmora::app::home;

namespace {

// 机关猫少女: twelve episodes labelled 1 to 12, each video 600 s long.
const QString kTitle = QStringLiteral("机关猫少女");
const std::string kTitleGbk = velmora::text::utf8ToGbk("机关猫少女");
const QString kGrowing = QStringLiteral("雪原追光");  // 30 episodes, more as the portal's growth adds them
constexpr int kRows = 12;

std::unique_ptr<velmora::library::Library> openLibrary() {
    auto opened = velmora::library::openLibrary(velmora::library::defaultLibraryFile());
    return std::move(opened.library);
}

QByteArray gbk(const QString& text) {
    const std::string bytes = velmora::text::utf8ToGbk(text.toStdString());
    return {bytes.data(), static_cast<qsizetype>(bytes.size())};
}

QByteArray pngOf(QColor colour) {
    QImage image(160, 220, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

void clickItem(QListView* view, int row) {
    const QRect rect = view->visualRect(view->model()->index(row, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
}

QModelIndex followItem(AppHarness& app, const QString& title) {
    QAbstractItemModel* model = app.window().home().followsView()->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        if (index.data(home::TitleRole).toByteArray() == gbk(title)) {
            return index;
        }
    }
    return {};
}

}  // namespace

class HomeViewTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        folder_ = std::make_unique<QTemporaryDir>();
        QVERIFY(folder_->isValid());
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"}) {
            const QString path = folder_->path() + QLatin1Char('/') + QString::fromLatin1(name).toLower();
            QVERIFY(QDir().mkpath(path));
            qputenv(name, path.toLocal8Bit());
        }
    }
    void cleanup() { folder_.reset(); }

    // Two titles watched: the most recent first, each with its episode, position and bar; the poster
    // kept for one of them shows without a request.
    void cardsAtStart() {
        {
            auto library = openLibrary();
            QVERIFY(library);
            QVERIFY(library->save({kTitleGbk, "4", "a4", 1, 123, 600, false, 1000}));
            QVERIFY(
                library->save({velmora::text::utf8ToGbk("海港灯塔"), "2", "b2", 1, 1500, 1500, true, 2000}));
        }
        velmora::posters::PosterCache cache(
            velmora::settings::posterCacheFolder(velmora::settings::environmentLookup));
        QVERIFY(cache.put(kTitleGbk, pngOf(Qt::red).toStdString()));

        AppHarness app(portal_.hosts());
        HomeView& view = app.window().home();
        QVERIFY(view.isVisible());
        QCOMPARE(view.geometry(), app.player()->geometry());
        QAbstractItemModel* cards = view.cardsView()->model();
        QTRY_COMPARE_WITH_TIMEOUT(cards->rowCount(), 2, kLoadTimeoutMs);
        const QModelIndex harbour = cards->index(0, 0);
        const QModelIndex cat = cards->index(1, 0);
        QCOMPARE(harbour.data(home::TitleRole).toByteArray(), gbk(QStringLiteral("海港灯塔")));
        QVERIFY(harbour.data(home::FinishedRole).toBool());
        QCOMPARE(cat.data(home::TitleRole).toByteArray(), gbk(kTitle));
        QCOMPARE(home::episodeText(QString::fromUtf8(cat.data(home::EpisodeRole).toByteArray())),
                 QStringLiteral("第 4 集"));
        QCOMPARE(home::positionText(cat.data(home::PositionRole).toDouble(),
                                    cat.data(home::DurationRole).toDouble()),
                 QStringLiteral("2:03 / 10:00"));
        QCOMPARE(cat.data(Qt::AccessibleTextRole).toString(),
                 QStringLiteral("机关猫少女，第 4 集，2:03 / 10:00"));
        QTRY_VERIFY_WITH_TIMEOUT(!cat.data(home::PosterRole).value<QImage>().isNull(), kLoadTimeoutMs);
        QCOMPARE(cat.data(home::PosterRole).value<QImage>().pixelColor(80, 110), QColor(Qt::red));
        QVERIFY(harbour.data(home::PosterRole).value<QImage>().isNull());
        // The view grows with the window.
        app.window().resize(1400, 900);
        QTRY_COMPARE(view.geometry(), app.player()->geometry());
        QCOMPARE(view.width(), 656 + 1400 - 1052);
    }

    // A click on a card: the title's search, its row selected, the saved position; the ▶ mark stays on
    // that row through a click elsewhere; after a stop the home view is back and the row has its bar.
    void cardResumesAtTheSavedPosition_data() {
        QTest::addColumn<bool>("finished");
        QTest::addColumn<int>("playedRow");
        QTest::newRow("half-watched: that episode") << false << 3;
        QTest::newRow("finished: the next one") << true << 4;
    }

    void cardResumesAtTheSavedPosition() {
        QFETCH(bool, finished);
        QFETCH(int, playedRow);
        {
            auto library = openLibrary();
            QVERIFY(library);
            QVERIFY(library->save({kTitleGbk, "2", "a2", 1, 600, 600, true, 900}));
            QVERIFY(library->save({kTitleGbk, "4", "a4", 1, finished ? 600.0 : 123.0, 600, finished, 1000}));
        }
        AppHarness app(portal_.hosts());
        AppHarness::confirmLine(app.openLineWindow(), 1);
        HomeView& view = app.window().home();
        QTRY_COMPARE_WITH_TIMEOUT(view.cardsView()->model()->rowCount(), 1, kLoadTimeoutMs);
        PlayerControl& control = app.playerControl();
        QList<double> seeks;
        connect(&control, &PlayerControl::stateReported, this,
                [&seeks](const velmora::app::VideoState& state) {
                    if (state.event == QLatin1String("seeked")) {
                        seeks.append(state.position);
                    }
                });
        clickItem(view.cardsView(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(app.episodes()->rowCount(), kRows, kLoadTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(app.episodes()->playingRow(), playedRow, kLoadTimeoutMs);
        QCOMPARE(app.episodes()->selectedRow(), playedRow);
        QTRY_VERIFY(!view.isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(control.hasVideo() && !control.state().paused, kLoadTimeoutMs);
        if (!finished) {
            QTRY_COMPARE_WITH_TIMEOUT(app.statusText(), QStringLiteral("从 2:03 继续播放第 4 集"),
                                      kLoadTimeoutMs);
            QTRY_COMPARE_WITH_TIMEOUT(seeks.size(), 1, kLoadTimeoutMs);
            QVERIFY2(seeks.front() >= 123 && seeks.front() < 124, qPrintable(QString::number(seeks.front())));
        } else {
            QVERIFY(seeks.isEmpty());
        }

        // A click on another row selects it; the mark stays where the video plays.
        const QRect other = app.episodes()->visualItemRect(app.episodes()->topLevelItem(7));
        QTest::mouseClick(app.episodes()->viewport(), Qt::LeftButton, {}, other.center());
        QCOMPARE(app.episodes()->selectedRow(), 7);
        QCOMPARE(app.episodes()->playingRow(), playedRow);

        control.seek(300);
        QTRY_VERIFY_WITH_TIMEOUT(control.state().position >= 300, kLoadTimeoutMs);
        app.window().playback().stop();
        QVERIFY(view.isVisible());
        QCOMPARE(app.episodes()->playingRow(), -1);
        // Finished rows are told apart from the half-watched one by their full bar.
        QTRY_VERIFY_WITH_TIMEOUT(app.episodes()->progress(playedRow) >= 0.5, kLoadTimeoutMs);
        QVERIFY(!app.episodes()->isFinished(playedRow));
        QCOMPARE(app.episodes()->progress(1), 1.0);
        QVERIFY(app.episodes()->isFinished(1));
        QCOMPARE(app.episodes()->progress(0), -1.0);
        QCOMPARE(app.episodes()->cellText(1, 0), QStringLiteral("2"));
        // The card now tells where the video stopped.
        QTRY_VERIFY_WITH_TIMEOUT(
            view.cardsView()->model()->index(0, 0).data(home::PositionRole).toDouble() >= 300,
            kLoadTimeoutMs);
    }

    // The 追番 button follows the title searched last (its episodes count as seen), Ctrl+D unfollows it.
    void followAndUnfollow() {
        AppHarness app(portal_.hosts());
        QTRY_VERIFY_WITH_TIMEOUT(app.window().history().available(), kLoadTimeoutMs);
        auto* button = app.window().findChild<QPushButton*>(QStringLiteral("追番按钮"));
        QVERIFY(button != nullptr);
        QVERIFY(!button->isEnabled());
        app.typeAndSearch(kTitle);
        QTRY_COMPARE_WITH_TIMEOUT(app.episodes()->rowCount(), kRows, kLoadTimeoutMs);
        QVERIFY(button->isEnabled());
        QCOMPARE(button->text(), QStringLiteral("追番"));
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(button->text(), QStringLiteral("已追番"));
        QVERIFY(button->isChecked());
        QTRY_VERIFY_WITH_TIMEOUT(followItem(app, kTitle).isValid(), kLoadTimeoutMs);
        const QModelIndex item = followItem(app, kTitle);
        QCOMPARE(item.data(home::ListedRole).toInt(), kRows);
        QVERIFY(!item.data(home::NewRole).toBool());
        QCOMPARE(home::listedText(item.data(home::ListedRole).toInt()), QStringLiteral("更新至第 12 集"));

        QTest::keyClick(&app.window(), Qt::Key_D, Qt::ControlModifier);
        QCOMPARE(button->text(), QStringLiteral("追番"));
        QTRY_COMPARE_WITH_TIMEOUT(app.window().home().followsView()->model()->rowCount(), 0, kLoadTimeoutMs);
        auto library = openLibrary();
        QVERIFY(library);
        QVERIFY(library->follows().empty());
    }

    // The keyboard: Delete removes the current card (for good, until the title is watched again), Enter
    // opens the one the focus is on.
    void keyboardRemovesAndOpensCards() {
        {
            auto library = openLibrary();
            QVERIFY(library);
            QVERIFY(library->save({kTitleGbk, "4", "a4", 1, 123, 600, false, 1000}));
            QVERIFY(
                library->save({velmora::text::utf8ToGbk("海港灯塔"), "2", "b2", 1, 100, 1500, false, 2000}));
        }
        AppHarness app(portal_.hosts());
        QListView* cards = app.window().home().cardsView();
        QTRY_COMPARE_WITH_TIMEOUT(cards->model()->rowCount(), 2, kLoadTimeoutMs);
        cards->setFocus();
        cards->setCurrentIndex(cards->model()->index(0, 0));
        QTest::keyClick(cards, Qt::Key_Delete);
        QCOMPARE(cards->model()->rowCount(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(openLibrary()->continueWatching().size(), std::size_t{1}, kLoadTimeoutMs);
        QCOMPARE(openLibrary()->history().size(), std::size_t{2});  // the history stays

        cards->setCurrentIndex(cards->model()->index(0, 0));
        QTest::keyClick(cards, Qt::Key_Return);
        QCOMPARE(app.statusText(), QStringLiteral("正在搜索「机关猫少女」…"));
        QTRY_COMPARE_WITH_TIMEOUT(app.episodes()->rowCount(), kRows, kLoadTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(app.episodes()->playingRow(), 3, kLoadTimeoutMs);
    }

    // The recent group's menu follows and unfollows a watched title.
    void recentGroupMenuFollows() {
        {
            auto library = openLibrary();
            QVERIFY(library);
            QVERIFY(library->save({kTitleGbk, "4", "a4", 1, 123, 600, false, 1000}));
        }
        AppHarness app(portal_.hosts());
        QTableView* recent = app.menu()->groupView(velmora::app::MainWindow::kRecentGroup);
        QTRY_COMPARE_WITH_TIMEOUT(recent->model()->rowCount(), 1, kLoadTimeoutMs);
        for (const QString& action :
             {QStringLiteral("追番「机关猫少女」"), QStringLiteral("取消追番「机关猫少女」")}) {
            const QPoint place = recent->visualRect(recent->model()->index(0, 0)).center();
            emit recent->customContextMenuRequested(place);
            QPointer<QMenu> menu = app.window().findChild<QMenu*>(QStringLiteral("观看历史菜单"));
            QVERIFY(menu != nullptr);
            QAction* chosen = nullptr;
            for (QAction* item : menu->actions()) {
                if (item->text() == action) {
                    chosen = item;
                }
            }
            QVERIFY2(chosen != nullptr, qPrintable(action));
            chosen->trigger();
            menu->close();  // deletes itself on close
            QTRY_VERIFY(menu.isNull());
            const bool following = action.startsWith(QStringLiteral("追番"));
            QTRY_COMPARE_WITH_TIMEOUT(followItem(app, kTitle).isValid(), following, kLoadTimeoutMs);
        }
    }

    // The portal adds an episode to a followed title: the check marks it 新 with the new count; opening
    // the title (a click on it) takes the mark away.
    void newMarkAfterThePortalAddsAnEpisode() {
        auto growth = std::make_shared<velmora::portal::EpisodeGrowth>();
        TestPortal growing({}, growth);
        AppHarness app(growing.hosts());
        QTRY_VERIFY_WITH_TIMEOUT(app.window().history().available(), kLoadTimeoutMs);
        app.typeAndSearch(kGrowing);
        QTRY_COMPARE_WITH_TIMEOUT(app.episodes()->rowCount(), 30, kLoadTimeoutMs);
        app.window().toggleFollowCurrent();
        QTRY_VERIFY_WITH_TIMEOUT(followItem(app, kGrowing).isValid(), kLoadTimeoutMs);
        QVERIFY(!followItem(app, kGrowing).data(home::NewRole).toBool());

        QCOMPARE(growth->add(), 1);
        // A round of the start-up may be under way; the next one sees the new episode.
        bool started = false;
        QTRY_VERIFY_WITH_TIMEOUT(started || (started = app.window().checkFollows()), kLoadTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(followItem(app, kGrowing).data(home::ListedRole).toInt() == 31,
                                 kLoadTimeoutMs);
        QVERIFY(followItem(app, kGrowing).data(home::NewRole).toBool());
        QCOMPARE(app.episodes()->rowCount(), 30);  // the check shows nothing in the list

        clickItem(app.window().home().followsView(), followItem(app, kGrowing).row());
        QTRY_COMPARE_WITH_TIMEOUT(app.episodes()->rowCount(), 31, kLoadTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(!followItem(app, kGrowing).data(home::NewRole).toBool(), kLoadTimeoutMs);
        QCOMPARE(followItem(app, kGrowing).data(home::ListedRole).toInt(), 31);
    }

private:
    std::unique_ptr<QTemporaryDir> folder_;
    TestPortal portal_;
};

QTEST_MAIN(HomeViewTest)
#include "home_view_test.moc"
