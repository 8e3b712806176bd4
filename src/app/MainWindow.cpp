#include "app/MainWindow.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QShortcut>
#include <QTableView>
#include <QTimer>

#include "app/EpisodeList.h"
#include "app/FirstPaintWatch.h"
#include "app/HyperlinkLabel.h"
#include "app/LineWindow.h"
#include "app/MainWindowLayout.h"
#include "app/PictureBox.h"
#include "app/QtEpisodeSink.h"
#include "app/QtMenuSink.h"
#include "app/QtPosterSink.h"
#include "app/RollerMenu.h"
#include "app/SettingsDialog.h"
#include "app/StatusLine.h"
#include "app/WatchHistory.h"
#include "app/home/FollowWatcher.h"
#include "app/home/HomeView.h"
#include "app/home/PosterShelf.h"
#include "app/playback/EpisodePlayback.h"
#include "app/playback/EpisodeRows.h"
#include "app/portals/CandidatePanel.h"
#include "app/web/Fullscreen.h"
#include "app/web/HtmlView.h"
#include "app/web/PlayerPort.h"
#include "app/web/QtWindowSystem.h"
#include "app/web/WebModule.h"
#include "app/web/WebText.h"
#include "library/OpenLibrary.h"
#include "portals/PortalSearch.h"
#include "posters/PosterCache.h"
#include "settings/FilePaths.h"
#include "settings/SettingsFile.h"

namespace velmora::app {

namespace {

// How long the window's construction waits for the history file to open. An open takes a few
// milliseconds; one that waits on a busy or slow file finishes in the background instead.
constexpr std::chrono::milliseconds kHistoryOpenWait{10};
// The followed titles are looked at once the start-up's own requests (list pages, menu) are done, and
// again every so often while the program runs.
constexpr int kFollowCheckDelayMs = 5000;
constexpr int kFollowCheckEveryMs = 10 * 60 * 1000;
// A window without a paint by then (started minimised, or never shown) goes on as if painted.
constexpr std::chrono::milliseconds kLatestStartAfterPaint{1000};

QByteArray bytesOf(const Text& text) {
    return {text.data(), static_cast<qsizetype>(text.size())};
}

Text textOf(const QByteArray& bytes) {
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

// SimSun at 12 px, normal weight; where SimSun is missing (any Linux desktop) a CJK face of the same
// size stands in, so the titles never fall back to boxes.
QFont rollerMenuFont() {
    QFont font;
    font.setFamilies(
        {QStringLiteral("SimSun"), QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans CJK")});
    font.setPixelSize(12);
    font.setWeight(QFont::Normal);
    return font;
}

// A window of ours that is already open is shown again rather than opened twice.
void bringToFront(QWidget* window) {
    window->showNormal();
    window->raise();
    window->activateWindow();
}

// The list's rows as playback reads them: the current search's, of the title searched.
class ListRows : public EpisodeRows {
public:
    ListRows(EpisodeList& list, const Text& title, const session::Session& session, const std::string& portal)
        : list_(list), title_(title), session_(session), portal_(portal) {}

    int rowCount() const override { return list_.rowCount(); }
    QString label(int row) const override { return list_.cellText(row, 0); }
    QString address(int row) const override { return list_.cellText(row, 1); }
    int selectedRow() const override { return list_.selectedRow(); }
    void select(int row) override { list_.selectRow(row); }
    Text title() const override { return title_; }
    std::uint64_t search() const override { return session_.currentSearch(); }
    std::string portal() const override { return portal_; }

private:
    EpisodeList& list_;
    const Text& title_;
    const session::Session& session_;
    const std::string& portal_;
};

}  // namespace

MainWindow::MainWindow(QtWindowSystem& windows, session::Session& session, settings::Settings settings)
    : session_(session),
      store_(
          [&session](settings::Settings initial) {
              initial.hosts = session.hosts();
              return initial;
          }(std::move(settings)),
          settings::environmentLookup),
      lines_(session.hosts()) {
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(QStringLiteral("Velmora影视~（单击获取信息，双击播放）"));
    move(50, 50);
    resize(layout::kDefaultSize);
    setMinimumSize(layout::kDefaultSize);
    // The library opens, and the rule files are read, on workers while the controls are built.
    history_ = new WatchHistory(this);
    history_->beginOpen(library::defaultLibraryFile());
    findPortalsMeanwhile();
    createControls(windows);

    // The sinks show one search at a time: the session's current one, read on the UI thread.
    auto currentSearch = [&session = session_] { return session.currentSearch(); };
    episodeSink_ = std::make_shared<QtEpisodeSink>(
        episodes_, currentSearch,
        [this](std::size_t rows, const QString& failure) { onSearchEnded(rows, failure); });
    menuSink_ = std::make_shared<QtMenuSink>(menu_);
    posterSink_ = std::make_shared<QtPosterSink>(poster_, currentSearch);
    session_.attach({.episodes = episodeSink_, .menu = menuSink_, .poster = posterSink_});

    connect(searchButton_, &QPushButton::clicked, this, &MainWindow::onSearchClicked);
    connect(keywordBox_, &QLineEdit::returnPressed, this, &MainWindow::onSearchClicked);
    connect(menu_, &RollerMenu::itemClicked, this, &MainWindow::onMenuItemClicked);
    connect(episodes_, &EpisodeList::listDoubleClicked, this, &MainWindow::onEpisodeDoubleClicked);
    connect(lineLink_, &HyperlinkLabel::pressed, this, &MainWindow::onLineLinkPressed);
    connect(loader_, &HtmlView::documentComplete, this, &MainWindow::onLoaderDocumentComplete);
    connect(loader_, &HtmlView::loadFailed, this, &MainWindow::onLoaderLoadFailed);
    connect(settingsButton_, &QPushButton::clicked, this, &MainWindow::openSettings);
    auto* settingsKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma), this);
    settingsKey->setContext(Qt::WindowShortcut);
    connect(settingsKey, &QShortcut::activated, this, &MainWindow::openSettings);
    connect(&store_, &SettingsStore::changed, this, &MainWindow::onSettingsChanged);
    connect(history_, &WatchHistory::opened, this, &MainWindow::onHistoryOpened);
    connect(history_, &WatchHistory::failed, statusLine_, &StatusLine::setStatus);
    connect(history_, &WatchHistory::cleared, this, [this] {
        refreshRecentTitles();
        for (int row = 0; row < episodes_->rowCount(); ++row) {
            episodes_->setWatched(row, false);
        }
        markWatchedRows();
    });
    // Playback decides; the window only passes on what the user did and shows what playback says.
    connect(playback_, &EpisodePlayback::status, statusLine_, &StatusLine::setStatus);
    connect(playback_, &EpisodePlayback::rowStarted, this, [this](int row) {
        if (history_->available() && history_->recording()) {
            episodes_->setWatched(row, true);
        }
    });
    connect(playback_, &EpisodePlayback::episodeRecorded, this, &MainWindow::refreshRecentTitles);
    connect(episodes_, &QAbstractItemView::pressed, playback_, &EpisodePlayback::cancelCountdown);
    connect(keys_, &PlayerKeys::escapePressed, playback_, &EpisodePlayback::cancelCountdown);
    connect(keys_, &PlayerKeys::pressed, playback_, &EpisodePlayback::run);
    connect(playback_, &EpisodePlayback::rowStarted, this, [this](int row) {
        episodes_->setPlayingRow(row);
        setHomeShown(false);
        keepCurrentPoster();
    });
    connect(playback_, &EpisodePlayback::stopped, this, [this] {
        episodes_->setPlayingRow(-1);
        markWatchedRows();
        refreshHome();
        setHomeShown(true);
    });
    connect(playback_, &EpisodePlayback::episodeRecorded, this, &MainWindow::markWatchedRows);
    connect(home_, &HomeView::cardOpened, this, &MainWindow::onCardOpened);
    connect(home_, &HomeView::cardRemoved, this, [this](const QByteArray& title) {
        history_->update([title = textOf(title)](library::Library& library) { library.hideFromHome(title); });
    });
    connect(home_, &HomeView::followOpened, this, [this](const QByteArray& title) {
        if (const auto portal = cardPortals_.constFind(title); portal != cardPortals_.constEnd()) {
            choosePortal(*portal);
        }
        searchTitle(textOf(title));
    });
    connect(home_, &HomeView::unfollowRequested, this,
            [this](const QByteArray& title) { setFollowed(textOf(title), false); });
    connect(home_, &HomeView::postersWanted, this, [this](const QList<QByteArray>& titles) {
        for (const QByteArray& title : titles) {
            posters_->load(title);
        }
    });
    connect(posters_, &PosterShelf::loaded, home_, &HomeView::setPoster);
    connect(followWatcher_, &FollowWatcher::checked, this, &MainWindow::onFollowChecked);
    connect(followButton_, &QPushButton::clicked, this, &MainWindow::toggleFollowCurrent);
    auto* followKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_D), this);
    followKey->setContext(Qt::WindowShortcut);
    connect(followKey, &QShortcut::activated, this, &MainWindow::toggleFollowCurrent);
    connect(ruleSearches_, &RuleSearches::candidatesFound, this, &MainWindow::onCandidatesFound);
    connect(ruleSearches_, &RuleSearches::portalEnded, this, &MainWindow::onPortalEnded);
    connect(ruleSearches_, &RuleSearches::portalSilent, this, &MainWindow::onPortalSilent);
    connect(ruleSearches_, &RuleSearches::posterLoaded, this,
            [this](quint64 /*search*/, int portal, int candidate, const QByteArray& image) {
                candidates_->setPoster(portal, candidate, image);
                if (portal == openedPortal_ && candidate == openedCandidate_) {
                    poster_->setPicture(image);
                }
            });
    connect(ruleSearches_, &RuleSearches::titleRead, this, &MainWindow::onTitleRead);
    connect(ruleSearches_, &RuleSearches::titleSilent, this, [this] {
        statusLine_->setStatus(status::portalSilent(portals_[ruleSearch_.portalOf(openedPortal_)].name));
    });
    connect(candidates_, &CandidatePanel::candidateChosen, this, &MainWindow::onCandidateChosen);
    connect(sourceBox_, &QComboBox::activated, this, &MainWindow::showSource);
    connect(playback_, &EpisodePlayback::rowStarted, candidates_, &QWidget::hide);
    QTableView* recentView = menu_->groupView(kRecentGroup);
    recentView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(recentView, &QWidget::customContextMenuRequested, this, &MainWindow::showRecentMenu);

    beginStartUpWork();
}

MainWindow::~MainWindow() {
    shutDown();
    delete lineWindow_;
    delete settingsDialog_;
}

void MainWindow::createControls(QtWindowSystem& windows) {
    // Created in the window's stored order, which is also the stacking order from the bottom up.
    prefixBox_ = new QLineEdit(this);
    prefixBox_->setObjectName(QStringLiteral("编辑框2"));
    prefixBox_->setGeometry(824, 144, 8, 16);
    prefixBox_->hide();

    promptLabel_ = new QLabel(QStringLiteral("请输入全名搜索："), this);
    promptLabel_->setObjectName(QStringLiteral("透明标签1"));
    promptLabel_->setGeometry(208, 8, 104, 16);
    promptLabel_->setAttribute(Qt::WA_TranslucentBackground);

    lineLink_ = new HyperlinkLabel(QStringLiteral("播放卡慢？点我更换播放线路"), this);
    lineLink_->setObjectName(QStringLiteral("超级链接框1"));
    lineLink_->setGeometry(688, 8, 168, 16);

    searchButton_ = new QPushButton(QStringLiteral("搜索"), this);
    searchButton_->setObjectName(QStringLiteral("按钮1"));
    searchButton_->setGeometry(488, 3, 104, 24);

    keywordBox_ = new QLineEdit(this);
    keywordBox_->setObjectName(QStringLiteral("编辑框1"));
    keywordBox_->setGeometry(304, 8, 176, 18);

    player_ = new HtmlView(windows, this, PageRole::Player);
    connect(player_, &HtmlView::pageCreated, this, [this] {
        PlayerPort& page = *player_->player();
        playback_->attachPage(page);
        connect(&page, &PlayerPort::addressRefused, this, [this](const QUrl& address) {
            statusLine_->setStatus(status::addressRefused(address.scheme()));
        });
        connect(&page.fullscreen(), &Fullscreen::fullscreenChanged, this,
                [this, controller = &page.fullscreen()] { fullscreenWindow_ = controller->window(); });
    });
    player_->setObjectName(QStringLiteral("超文本浏览框2"));
    player_->setGeometry(200, 32, 656, 632);

    episodes_ = new EpisodeList(this);
    episodes_->setObjectName(QStringLiteral("超级列表框1"));
    episodes_->setGeometry(856, 184, 192, 480);

    poster_ = new PictureBox(this);
    poster_->setObjectName(QStringLiteral("图片框1"));
    poster_->setGeometry(856, 0, 184, 184);

    // Never shown: HtmlView loads its page while hidden.
    loader_ = new HtmlView(windows, this, PageRole::Loader);
    loader_->setObjectName(QStringLiteral("超文本浏览框1"));
    loader_->setGeometry(232, 48, 80, 48);
    loader_->hide();

    menu_ = new RollerMenu(
        {QStringLiteral("最新电视剧："), QStringLiteral("最火动漫："), QStringLiteral("最近观看：")}, this);
    menu_->setObjectName(QStringLiteral("卷帘式菜单1"));
    menu_->setGeometry(0, 0, 200, 664);
    menu_->setFont(rollerMenuFont());

    // The strip below the controls, free in the window's own layout.
    statusLine_ = new StatusLine(this);
    statusLine_->setObjectName(QStringLiteral("状态栏1"));
    statusLine_->setGeometry(8, 668, 1036, 20);

    // Beside the window's first controls, in the free room of the top row; not in the focus chain's way.
    // A gear, since the top row has no room for a word beside the chooser; the name is still 设置 for
    // screen readers and in the tooltip.
    settingsButton_ = new QPushButton(QStringLiteral("\u2699"), this);
    settingsButton_->setAccessibleName(QStringLiteral("设置"));
    settingsButton_->setObjectName(QStringLiteral("设置按钮"));
    settingsButton_->setToolTip(QStringLiteral("网站、线路和播放的设置（Ctrl+,）"));
    settingsButton_->setGeometry(layout::kSettingsButton);

    // The portal chooser, in the top row's free room beside 设置: the built-in portal first and chosen.
    portalChooser_ = new QComboBox(this);
    portalChooser_->setObjectName(QStringLiteral("网站选择框"));
    portalChooser_->setToolTip(QStringLiteral("在哪个网站搜索（全部：所有启用的网站）"));
    portalChooser_->setGeometry(layout::kPortalChooser);
    portalChooser_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // A point smaller than the row, so that a four-character name shows whole in the room there is.
    QFont chooserFont = portalChooser_->font();
    chooserFont.setPointSizeF(chooserFont.pointSizeF() - 1);
    portalChooser_->setFont(chooserFont);

    // A title's sources, over the episode list while the title lists more than one.
    sourceBox_ = new QComboBox(this);
    sourceBox_->setObjectName(QStringLiteral("片源选择框"));
    sourceBox_->setToolTip(QStringLiteral("片源"));
    sourceBox_->hide();

    // In the player's place while nothing plays; above the player in the stacking order.
    home_ = new HomeView(this);
    home_->setGeometry(player_->geometry());
    home_->raise();
    posters_ = new PosterShelf(settings::posterCacheFolder(settings::environmentLookup), this);
    followWatcher_ = new FollowWatcher(this);
    followButton_ = new QPushButton(QStringLiteral("追番"), this);
    followButton_->setObjectName(QStringLiteral("追番按钮"));
    followButton_->setToolTip(QStringLiteral("追番：有新的一集时在主页标出（Ctrl+D）"));
    followButton_->setCheckable(true);
    followButton_->setEnabled(false);
    followButton_->setGeometry(layout::growingControls(layout::kDefaultSize).followButton);
    followButton_->raise();

    // A rule search's candidates, in the player's place until one is played.
    candidates_ = new CandidatePanel(this);
    candidates_->setObjectName(QStringLiteral("候选列表"));
    candidates_->setGeometry(player_->geometry());
    candidates_->hide();
    ruleSearches_ = new RuleSearches(this);
    loadPortals();
    if (!ruleProblems_.isEmpty()) {
        statusLine_->setStatus(status::rulesNotLoaded(ruleProblems_));
    }

    rows_ = std::make_unique<ListRows>(*episodes_, searchedTitleGbk_, session_, listedPortal_);
    playback_ = new EpisodePlayback(player_, *history_, *rows_, lines_, this);
    playback_->setObjectName(QStringLiteral("EpisodePlayback"));
    keys_ = new PlayerKeys(
        player_, this, [this] { return fullscreenWindow_.data(); }, [this] { return playback_->typing(); },
        this);

    for (QWidget* focusable :
         {static_cast<QWidget*>(prefixBox_), static_cast<QWidget*>(searchButton_),
          static_cast<QWidget*>(keywordBox_), static_cast<QWidget*>(player_),
          static_cast<QWidget*>(episodes_), static_cast<QWidget*>(loader_), static_cast<QWidget*>(menu_)}) {
        focusable->setFocusPolicy(Qt::StrongFocus);
    }
}

void MainWindow::setMessagePrompt(MessagePrompt prompt) {
    prompt_ = std::move(prompt);
}

void MainWindow::beginStartUpWork() {
    prefixBox_->setText(lines_.prefix(playback_->chosenLine()));
    playback_->applySettings(settings());
    keys_->setBindings(settings().keys);
    poster_->setDisplayMode(PictureBox::FitKeepAspect);
    history_->setRecording(settings().recordHistory);
    // Off the UI thread, but a quick open (a few milliseconds, even for a big library) fills the group
    // of watched titles before the window shows. Before the menu load, whose worker opens libcurl
    // meanwhile: the wait would otherwise wait for that too.
    history_->awaitOpen(kHistoryOpenWait);
    // Off the UI thread too: the window is shown and answers while the portal takes its time (or never
    // answers); the menu fills in page order when the pages are in.
    startMenuLoad();
    // What the window does not need to show waits for its first paint (afterFirstPaint).
    connect(new FirstPaintWatch(this, kLatestStartAfterPaint), &FirstPaintWatch::painted, this,
            &MainWindow::afterFirstPaint);
}

void MainWindow::afterFirstPaint() {
    // The icon first: drawing it loads Qt's SVG icon engine, and a library loading on another thread
    // (the web module's take a while) would hold that up.
    emit firstPainted();
    // A shown player view starts this at its own first paint; covered by the home view it gets none.
    // The engine itself starts only when a view first needs its page.
    loadWebModuleInBackground();
}

void MainWindow::startMenuLoad() {
    // A new user's first run usually ends here with the sample hosts: say where hosts are set.
    session_.startUpInBackground([this, dispatcher = dispatcher_](const session::ListPages& pages) {
        if (!pages.tvSeries.empty() || !pages.anime.empty()) {
            return;
        }
        // Runs on the UI thread only while the window lives.
        dispatcher->post([this] {
            if (statusLine_->text().isEmpty()) {
                statusLine_->setStatus(status::listPagesFailed());
            }
        });
    });
}

void MainWindow::onSearchClicked() {
    searchTitle(qStringToGbk(keywordBox_->text()));
}

void MainWindow::onMenuItemClicked() {
    const int group = menu_->currentGroup();
    const int item = menu_->currentItem();
    if (group == kRecentGroup && item >= 0 && static_cast<std::size_t>(item) < recentTitles_.size()) {
        // The title's bytes as recorded, not as the menu shows them; its last episode gets selected.
        const auto [title, lastEpisode] = recentTitles_[static_cast<std::size_t>(item)];
        choosePortal(recentPortals_[static_cast<std::size_t>(item)]);
        searchTitle(title);
        labelToSelect_ = gbkToQString(lastEpisode);
        return;
    }
    searchTitle(qStringToGbk(menu_->itemText(group, item)));
}

void MainWindow::searchTitle(const Text& title) {
    // Emptied and renumbered together on the UI thread: a row of an earlier search still on its way
    // finds another search current and is dropped.
    playback_->searchStarted();
    episodes_->deleteAllRows();
    labelToSelect_.clear();
    searchedTitleGbk_ = title;
    searchedTitle_ = gbkToQString(title);
    playWhenFound_ = false;
    playNextWhenFound_ = false;
    updateFollowButton();
    statusLine_->setStatus(status::searching(searchedTitle_));
    sourceBox_->hide();
    episodes_->setGeometry(layout::growingControls(size()).episodes);
    const int chosen = portalChooser_->currentIndex();
    if (chosen <= 0) {
        // The built-in portal: the loader view, as it always was.
        ruleSearches_->stop();
        candidates_->hide();
        listedPortal_ = portals::kBuiltinId;
        loader_->setAddress(session_.beginSearch(title).address);
        return;
    }
    // Numbered like any search, so that a built-in chain still running adds nothing to the list; the
    // loader view is not pointed anywhere.
    session_.beginSearch(title);
    searchOnRules(title, chosen);
}

void MainWindow::findPortalsMeanwhile() {
    portalsBeingFound_ = std::async(
        std::launch::async, [sources = portals::programRuleSources(settings::environmentLookup),
                             hosts = session_.hosts()] { return portals::discoverRules(sources, hosts); });
}

void MainWindow::loadPortals() {
    foundRules_ = portalsBeingFound_.valid()
                      ? portalsBeingFound_.get()
                      : portals::discoverRules(portals::programRuleSources(settings::environmentLookup),
                                               session_.hosts());
    ruleProblems_.clear();
    for (const std::string& problem : portals::loadProblems(foundRules_)) {
        ruleProblems_.append(QString::fromStdString(problem));
    }
    portals_.clear();
    const settings::PortalChoice& choice = store_.values().portals;
    for (const portals::FoundRule* rule :
         portals::enabledPortals(foundRules_, choice.order, choice.disabled)) {
        portals_.push_back({rule->id, QString::fromStdString(rule->name), rule->rule, rule->fixtures});
    }
    const QString kept = portalChooser_->currentData().toString();
    portalChooser_->clear();
    for (const RulePortal& portal : portals_) {
        portalChooser_->addItem(portal.id == portals::kBuiltinId ? QStringLiteral("内置网站") : portal.name,
                                QString::fromStdString(portal.id));
    }
    portalChooser_->addItem(QStringLiteral("全部"), QStringLiteral("*"));
    // The portal chosen stays chosen when it is still offered; else the built-in one.
    const int again = kept.isEmpty() ? -1 : portalChooser_->findData(kept);
    portalChooser_->setCurrentIndex(again >= 0 ? again : 0);
}

void MainWindow::searchOnRules(const Text& title, int chosen) {
    // Nothing to follow until a candidate is opened: its title is the one followed.
    searchedTitleGbk_.clear();
    updateFollowButton();
    openedPortal_ = -1;
    openedCandidate_ = -1;
    titleRows_ = {};
    std::vector<int> asked;
    if (chosen >= static_cast<int>(portals_.size())) {
        for (std::size_t i = 0; i < portals_.size(); ++i) {
            asked.push_back(static_cast<int>(i));
        }
    } else {
        asked.push_back(chosen);
    }
    ruleSearch_.begin(bytesOf(title), asked);
    std::vector<RulePortal> searched;
    QStringList names;
    for (const int portal : asked) {
        searched.push_back(portals_[portal]);
        names.append(portalChooser_->itemText(portal));
    }
    candidates_->begin(names);
    candidates_->setGeometry(player_->geometry());
    candidates_->show();
    candidates_->raise();
    ruleSearches_->search(searched, title);
}

void MainWindow::onCandidatesFound(quint64 /*search*/, int portal, const QList<FoundCandidate>& found) {
    const int best = ruleSearch_.found(portal, found);
    candidates_->addCandidates(portal, found);
    if (best >= 0) {
        candidates_->choose(portal, best);
    }
    showRuleSearchStatus();
}

void MainWindow::onPortalEnded(quint64 /*search*/, int portal, const QString& failure,
                               const QString& changed) {
    ruleSearch_.ended(portal, failure, changed);
    if (!changed.isEmpty()) {
        candidates_->setPortalState(portal, QStringLiteral("网页似乎改版了（%1）").arg(changed));
    } else if (!failure.isEmpty()) {
        candidates_->setPortalState(portal, QStringLiteral("出错：%1").arg(failure));
    } else {
        candidates_->setPortalState(portal, QStringLiteral("没有找到"));
    }
    showRuleSearchStatus();
}

void MainWindow::onPortalSilent(quint64 /*search*/, int portal) {
    ruleSearch_.ended(portal, status::portalSilent(portalChooser_->itemText(ruleSearch_.portalOf(portal))),
                      {});
    candidates_->setPortalState(portal, QStringLiteral("没有回应"));
    showRuleSearchStatus();
}

void MainWindow::showRuleSearchStatus() {
    const std::optional<QString> text = ruleSearch_.status(
        searchedTitle_, [this](int slot) { return portalChooser_->itemText(ruleSearch_.portalOf(slot)); });
    if (text) {
        statusLine_->setStatus(*text);
    }
}

void MainWindow::onCandidateChosen(int portal, int candidate) {
    const FoundCandidate* opened = ruleSearch_.open(portal, candidate);
    if (opened == nullptr) {
        return;
    }
    openedPortal_ = portal;
    openedCandidate_ = candidate;
    const FoundCandidate& chosen = *opened;
    const RulePortal& rule = portals_[ruleSearch_.portalOf(portal)];
    // Opening a title is a search of its own: what the list held goes, and the title is the candidate's.
    playback_->searchStarted();
    episodes_->deleteAllRows();
    sourceBox_->hide();
    episodes_->setGeometry(layout::growingControls(size()).episodes);
    searchedTitleGbk_ = Text(chosen.titleGbk.constData(), static_cast<std::size_t>(chosen.titleGbk.size()));
    searchedTitle_ = chosen.title;
    session_.beginSearch(searchedTitleGbk_);
    listedPortal_ = rule.id;
    updateFollowButton();
    if (const QByteArray image = candidates_->poster(portal, candidate); !image.isEmpty()) {
        poster_->setPicture(image);
    }
    statusLine_->setStatus(status::searching(searchedTitle_));
    ruleSearches_->open(rule, chosen);
}

void MainWindow::onTitleRead(quint64 /*open*/, const TitleRows& rows, const QString& failure,
                             const QString& changed) {
    titleRows_ = rows;
    sources_.clear();
    for (const QString& group : rows.groups) {
        if (!group.isEmpty() && !sources_.contains(group)) {
            sources_.append(group);
        }
    }
    sourceBox_->clear();
    if (sources_.size() > 1) {
        sourceBox_->addItems(sources_);
        const QRect list = layout::growingControls(size()).episodes;
        sourceBox_->setGeometry(list.x(), list.y(), list.width(), layout::kSourceBoxHeight);
        episodes_->setGeometry(list.adjusted(0, layout::kSourceBoxHeight, 0, 0));
        sourceBox_->show();
        sourceBox_->raise();
    }
    showSource(0);
    if (rows.labels.isEmpty() && !changed.isEmpty()) {
        statusLine_->setStatus(
            status::portalChanged(portalChooser_->itemText(ruleSearch_.portalOf(openedPortal_)), changed));
        return;
    }
    onSearchEnded(static_cast<std::size_t>(episodes_->rowCount()), failure);
}

void MainWindow::showSource(int source) {
    const QString group = source >= 0 && source < sources_.size() ? sources_[source] : QString();
    episodes_->deleteAllRows();
    for (int i = 0; i < titleRows_.labels.size(); ++i) {
        if (sources_.size() > 1 && titleRows_.groups.value(i) != group) {
            continue;
        }
        const QByteArray& label = titleRows_.labels[i];
        const QByteArray& address = titleRows_.addresses[i];
        episodes_->appendRow(
            gbkToQString(Text(label.constData(), static_cast<std::size_t>(label.size()))),
            gbkToQString(Text(address.constData(), static_cast<std::size_t>(address.size()))));
    }
    if (source > 0) {
        markWatchedRows();
    }
}

void MainWindow::onSearchEnded(std::size_t rows, const QString& failure) {
    if (rows > 0) {
        statusLine_->setStatus(status::found(searchedTitle_, static_cast<int>(rows)));
        int found = -1;
        if (!labelToSelect_.isEmpty()) {
            found = episodes_->findLabel(labelToSelect_);
            episodes_->selectRow(found);
            labelToSelect_.clear();
        }
        markWatchedRows();
        if (isFollowed(searchedTitleGbk_)) {
            // The title is opened: every episode listed now is seen, and its 新 mark goes.
            history_->update([title = searchedTitleGbk_, count = static_cast<int>(rows)](
                                 library::Library& library) { library.setSeenCount(title, count); });
            refreshHome();
        }
        if (playWhenFound_ && found >= 0) {
            // A card: its episode resumes as a double-click on its row would; a finished one offers the next.
            const int row = playNextWhenFound_ && found + 1 < episodes_->rowCount() ? found + 1 : found;
            episodes_->selectRow(row);
            onEpisodeDoubleClicked();
        }
        playWhenFound_ = false;
        playNextWhenFound_ = false;
    } else if (!failure.isEmpty()) {
        statusLine_->setStatus(status::portalFailed(failure));
    } else {
        statusLine_->setStatus(status::nothingFound(searchedTitle_));
    }
}

void MainWindow::onLoaderDocumentComplete() {
    // The session runs only the completion of a load a search started: a page that navigates on its own
    // does not run the handler again.
    session_.completeSearch(loader_->handle());
}

void MainWindow::onLoaderLoadFailed() {
    // The search ends here: no completion will come for it, and the user should not wait for one.
    if (session_.searchPageFailed()) {
        statusLine_->setStatus(status::searchPageFailed());
    }
}

void MainWindow::onHistoryOpened(const QString& notice) {
    if (!notice.isEmpty()) {
        statusLine_->setStatus(notice);
    }
    showRecentTitles(history_->takeOpeningTitles());
    showHome(history_->takeOpeningHome());
    QTimer::singleShot(kFollowCheckDelayMs, this, &MainWindow::checkFollows);
    auto* again = new QTimer(this);
    connect(again, &QTimer::timeout, this, &MainWindow::checkFollows);
    again->start(kFollowCheckEveryMs);
}

void MainWindow::refreshHome() {
    history_->read<HomeContents>(
        [](library::Library& library) {
            return HomeContents{library.continueWatching(kHomeCards), library.follows()};
        },
        [this](const HomeContents& contents) { showHome(contents); });
}

void MainWindow::showHome(const HomeContents& contents) {
    followed_.clear();
    for (const library::FollowRecord& follow : contents.follows) {
        followed_.insert(bytesOf(follow.title));
    }
    cardPortals_.clear();
    for (const library::EpisodeRecord& card : contents.cards) {
        cardPortals_.insert(bytesOf(Text(card.title)), card.portal);
    }
    for (const library::FollowRecord& follow : contents.follows) {
        cardPortals_.insert(bytesOf(Text(follow.title)), follow.portal);
    }
    home_->setCards(contents.cards);
    home_->setFollows(contents.follows);
    updateFollowButton();
}

void MainWindow::setHomeShown(bool shown) {
    home_->setVisible(shown);
    if (shown) {
        home_->raise();
        followButton_->raise();
    }
}

void MainWindow::choosePortal(const std::string& id) {
    for (std::size_t i = 0; i < portals_.size(); ++i) {
        if (portals_[i].id == id) {
            portalChooser_->setCurrentIndex(static_cast<int>(i));
            return;
        }
    }
    // A portal no longer offered: the title is looked for on the built-in one.
    portalChooser_->setCurrentIndex(0);
}

void MainWindow::onCardOpened(const QByteArray& title, const QByteArray& episode, bool finished) {
    if (const auto portal = cardPortals_.constFind(title); portal != cardPortals_.constEnd()) {
        choosePortal(*portal);
    }
    searchTitle(textOf(title));
    labelToSelect_ = gbkToQString(textOf(episode));
    playWhenFound_ = true;
    playNextWhenFound_ = finished;
}

bool MainWindow::isFollowed(const Text& title) const {
    return followed_.contains(bytesOf(title));
}

void MainWindow::toggleFollowCurrent() {
    if (searchedTitleGbk_.empty()) {
        return;
    }
    setFollowed(searchedTitleGbk_, !isFollowed(searchedTitleGbk_));
}

void MainWindow::setFollowed(const Text& title, bool followed) {
    if (!history_->available() || title.empty()) {
        return;
    }
    if (followed) {
        // What is listed now counts as seen when the rows of this title are in.
        const bool listed = title == searchedTitleGbk_ && episodes_->rowCount() > 0;
        const int seen = listed ? episodes_->rowCount() : library::kUnknownCount;
        // A title followed while its rows are listed is followed on their portal.
        const std::string portal =
            title == searchedTitleGbk_ ? listedPortal_ : std::string(library::kBuiltinPortal);
        history_->update(
            [title, seen, portal](library::Library& library) { library.follow(title, seen, 0, portal); });
        followed_.insert(bytesOf(title));
        if (title == searchedTitleGbk_) {
            keepCurrentPoster();
        }
        statusLine_->setStatus(QStringLiteral("已追番「%1」").arg(gbkToQString(title)));
    } else {
        history_->update([title](library::Library& library) { library.unfollow(title); });
        followed_.remove(bytesOf(title));
        statusLine_->setStatus(QStringLiteral("已取消追番「%1」").arg(gbkToQString(title)));
    }
    updateFollowButton();
    refreshHome();
}

void MainWindow::updateFollowButton() {
    const bool followed = isFollowed(searchedTitleGbk_);
    followButton_->setEnabled(history_->available() && !searchedTitleGbk_.empty());
    followButton_->setChecked(followed);
    followButton_->setText(followed ? QStringLiteral("已追番") : QStringLiteral("追番"));
}

void MainWindow::keepCurrentPoster() {
    if (!searchedTitleGbk_.empty() && poster_->hasPicture()) {
        posters_->keep(bytesOf(searchedTitleGbk_), poster_->picture());
    }
}

bool MainWindow::checkFollows() {
    if (followed_.isEmpty() || followWatcher_->running()) {
        return false;
    }
    std::vector<FollowWatcher::Title> titles;
    const posters::PosterCache cache(settings::posterCacheFolder(settings::environmentLookup));
    for (const QByteArray& title : std::as_const(followed_)) {
        // The check reads the built-in portal's pages; a title followed on another portal is not there.
        const auto portal = cardPortals_.constFind(title);
        if (portal != cardPortals_.constEnd() && *portal != library::kBuiltinPortal) {
            continue;
        }
        titles.push_back({title, !cache.contains(std::string_view(title.constData(),
                                                                  static_cast<std::size_t>(title.size())))});
    }
    if (titles.empty()) {
        return false;
    }
    return followWatcher_->check(std::move(titles), session_.hosts());
}

void MainWindow::onFollowChecked(const QByteArray& title, int episodes, const QByteArray& poster) {
    if (!poster.isEmpty()) {
        posters_->keep(title, poster);
        posters_->load(title);
    }
    if (episodes < 0) {
        return;
    }
    history_->update([title = textOf(title), episodes](library::Library& library) {
        library.setListedCount(title, episodes);
    });
    refreshHome();
}

void MainWindow::refreshRecentTitles() {
    history_->read<std::vector<library::TitleRecord>>(
        [](library::Library& library) { return library.recentTitles(); },
        [this](std::vector<library::TitleRecord> titles) { showRecentTitles(std::move(titles)); });
}

void MainWindow::showRecentTitles(std::vector<library::TitleRecord> titles) {
    recentTitles_.clear();
    recentPortals_.clear();
    QStringList texts;
    for (library::TitleRecord& title : titles) {
        texts.append(gbkToQString(title.title));
        recentTitles_.emplace_back(std::move(title.title), std::move(title.lastEpisode));
        recentPortals_.push_back(std::move(title.portal));
    }
    menu_->setItems(std::move(texts), kRecentGroup);
}

void MainWindow::markWatchedRows() {
    history_->read<std::vector<library::EpisodeRecord>>(
        [title = searchedTitleGbk_](library::Library& library) { return library.titleEpisodes(title); },
        [this, title = searchedTitleGbk_](const std::vector<library::EpisodeRecord>& records) {
            if (title != searchedTitleGbk_) {
                return;
            }
            QHash<QString, const library::EpisodeRecord*> watched;
            for (const library::EpisodeRecord& record : records) {
                watched.insert(gbkToQString(record.episode), &record);
            }
            // Marks only: a row double-clicked while the answer was on its way keeps its mark.
            for (int row = 0; row < episodes_->rowCount(); ++row) {
                const auto found = watched.constFind(episodes_->cellText(row, 0));
                if (found == watched.constEnd()) {
                    continue;
                }
                const library::EpisodeRecord& record = **found;
                episodes_->setWatched(row, true);
                episodes_->setProgress(row, record.duration > 0 ? record.position / record.duration : 0,
                                       record.finished);
            }
        });
}

void MainWindow::setHistoryRecording(bool on) {
    // The switch is the settings' history.record, kept for the next start.
    if (const auto error = store_.setRecordHistory(on)) {
        reportSettingsProblem(QString::fromStdString(*error));
    }
}

// Playback forgets first: a record of what plays queued after the clear would bring the title back.
void MainWindow::clearHistory() {
    playback_->forgetAll();
    history_->clearAll();
}

void MainWindow::clearHistoryTitle(const Text& title) {
    playback_->forgetTitle(title);
    history_->clearTitle(title);
}

void MainWindow::showRecentMenu(const QPoint& position) {
    QTableView* view = menu_->groupView(kRecentGroup);
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("观看历史菜单"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const int row = view->indexAt(position).row();
    if (row >= 0 && static_cast<std::size_t>(row) < recentTitles_.size()) {
        const Text title = recentTitles_[static_cast<std::size_t>(row)].first;
        menu->addAction(QStringLiteral("删除「%1」的观看记录").arg(gbkToQString(title)), this,
                        [this, title] { clearHistoryTitle(title); });
        const bool followed = isFollowed(title);
        menu->addAction((followed ? QStringLiteral("取消追番「%1」") : QStringLiteral("追番「%1」"))
                            .arg(gbkToQString(title)),
                        this, [this, title, followed] { setFollowed(title, !followed); })
            ->setEnabled(history_->available());
    }
    menu->addAction(QStringLiteral("清除全部观看记录"), this, &MainWindow::clearHistory)
        ->setEnabled(history_->available());
    menu->addSeparator();
    QAction* recording = menu->addAction(QStringLiteral("记录观看历史"));
    recording->setCheckable(true);
    recording->setChecked(history_->available() && history_->recording());
    recording->setEnabled(history_->available());
    connect(recording, &QAction::toggled, this, &MainWindow::setHistoryRecording);
    // popup, not exec: the menu holds back nothing.
    menu->popup(view->viewport()->mapToGlobal(position));
}

void MainWindow::openSettings() {
    if (settingsDialog_ != nullptr) {
        bringToFront(settingsDialog_);
        return;
    }
    // The dialog reads the file now: it may have been edited by hand since start-up.
    settingsDialog_ = new SettingsDialog(store_);
    settingsDialog_->showPortals(foundRules_);
    settingsDialog_->show();
}

void MainWindow::applySettings(const settings::Settings& fileValues) {
    store_.apply(fileValues);
}

void MainWindow::onSettingsChanged(const settings::Settings& now, const settings::Settings& before) {
    history_->setRecording(now.recordHistory);
    playback_->applySettings(now);
    keys_->setBindings(now.keys);
    if (now.portals != before.portals && now.hosts == before.hosts) {
        loadPortals();
    }
    if (now.hosts == before.hosts) {
        return;
    }
    session_.setHosts(now.hosts);
    // Rule 0 names the built-in portal's hosts.
    loadPortals();
    lines_ = PlaybackLineTable(now.hosts);
    playback_->setLines(lines_);
    prefixBox_->setText(lines_.prefix(playback_->chosenLine()));
    if (lineWindow_ != nullptr) {
        lineWindow_->setLines(lines_);
    }
    if (now.hosts.mainHost != before.hosts.mainHost) {
        menuSink_->dropQueued();
        // The portal's two groups; the watched titles stay.
        menu_->setItems({}, 0);
        menu_->setItems({}, 1);
        statusLine_->setStatus({});
        startMenuLoad();
    }
}

void MainWindow::reportSettingsProblem(const QString& text) {
    // No problem is nothing to tell: it must not wipe what start-up already said (the library's notice).
    if (text.isEmpty()) {
        return;
    }
    statusLine_->setStatus(text);
}

void MainWindow::onLineLinkPressed() {
    if (lineWindow_ != nullptr) {
        bringToFront(lineWindow_);
        return;
    }
    lineWindow_ = new LineWindow(lines_, [this](const QString& text) {
        if (prompt_) {
            prompt_(text);
        }
    });
    connect(lineWindow_, &LineWindow::lineConfirmed, this, &MainWindow::onLineChosen);
    lineWindow_->show();
}

void MainWindow::onLineChosen(int line) {
    playback_->chooseLine(line);
    prefixBox_->setText(lines_.prefix(line));
}

void MainWindow::onEpisodeDoubleClicked() {
    const int row = episodes_->selectedRow();
    // With no row selected there is nothing to play; opening the bare line prefix would only show the
    // service's error page.
    if (row < 0) {
        return;
    }
    playback_->playRow(row);
    // The keys act on what plays from now on.
    player_->setFocus(Qt::OtherFocusReason);
}

void MainWindow::shutDown() {
    ruleSearches_->stop();
    // The follow check's wait or transfer ends at once, and its thread with it.
    followWatcher_->stop();
    // What plays is recorded first; the close waits a bounded time for the write.
    playback_->shutDown();
    history_->close(std::chrono::milliseconds(500));
    // A page walk in progress (the close came while it waited on the loader page) ends at once.
    loader_->abandonQueries();
    dispatcher_->detach();
    session_.shutDown();
    if (episodeSink_) {
        episodeSink_->shutDown();
    }
    if (menuSink_) {
        menuSink_->shutDown();
    }
    if (posterSink_) {
        posterSink_->shutDown();
    }
}

void MainWindow::closeEvent(QCloseEvent* event) {
    shutDown();
    if (lineWindow_ != nullptr) {
        lineWindow_->close();
    }
    if (settingsDialog_ != nullptr) {
        settingsDialog_->close();
    }
    event->accept();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const layout::GrowingControls places = layout::growingControls(size());
    player_->setGeometry(places.player);
    menu_->setGeometry(places.menu);
    episodes_->setGeometry(places.episodes);
    poster_->setGeometry(places.poster);
    prefixBox_->setGeometry(places.prefixBox);
    statusLine_->setGeometry(places.statusLine);
    home_->setGeometry(places.player);
    candidates_->setGeometry(places.player);
    if (sourceBox_->isVisible()) {
        sourceBox_->setGeometry(places.episodes.x(), places.episodes.y(), places.episodes.width(),
                                layout::kSourceBoxHeight);
        episodes_->setGeometry(places.episodes.adjusted(0, layout::kSourceBoxHeight, 0, 0));
    }
    followButton_->setGeometry(places.followButton);
}

}  // namespace velmora::app
