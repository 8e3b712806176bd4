#pragma once

#include <QByteArray>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <future>
#include <memory>

#include "app/MessagePrompt.h"
#include "app/PlaybackLineTable.h"
#include "app/SettingsStore.h"
#include "app/UiDispatcher.h"
#include "app/playback/PlayerKeys.h"
#include "app/portals/RuleSearchRound.h"
#include "app/portals/RuleSearches.h"
#include "library/Records.h"
#include "portals/RuleCatalogue.h"
#include "scrape/WorkerContext.h"
#include "session/Session.h"
#include "settings/Settings.h"
#include "text/Text.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace velmora::app {

class CandidatePanel;
class EpisodeList;
class FollowWatcher;
class HomeView;
class PosterShelf;
struct HomeContents;
class HtmlView;
class HyperlinkLabel;
class EpisodePlayback;
class EpisodeRows;
class LineWindow;
class WatchHistory;
class PictureBox;
class QtEpisodeSink;
class QtMenuSink;
class QtPosterSink;
class QtWindowSystem;
class RollerMenu;
class SettingsDialog;
class StatusLine;

// The program's main window: the controls, their handlers and the Qt sinks; the program's steps are the
// session's, what plays is EpisodePlayback's. Controls carry their names as object names ("编辑框1",
// ...). Its start-up work (line prefix, poster mode, list pages, roller-menu loader) runs at the end of
// construction, once every control exists.
class MainWindow : public QWidget {
    Q_OBJECT

public:
    // windows and session must outlive the window; the window attaches its sinks to the session.
    // settings are the values in effect at start; their hosts are the session's.
    MainWindow(QtWindowSystem& windows, session::Session& session, settings::Settings settings = {});
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // What confirms a line change to the user; a test answers it instead of a real message box.
    void setMessagePrompt(MessagePrompt prompt);

    // Cancels transfers in progress, stops the sinks and waits at most half a second for the workers
    // (only the first time). After it no worker touches a control. Runs when the window closes;
    // repeatable.
    void shutDown();

    const std::shared_ptr<scrape::WorkerContext>& workers() const { return session_.workers(); }

    // The settings in effect: the file's values with the environment's hosts over them.
    const settings::Settings& settings() const { return store_.values(); }
    SettingsStore& settingsStore() { return store_; }
    // Opens 设置 (or raises it): the settings button and Ctrl+, do this.
    void openSettings();
    // Puts file values in effect without writing the file (the store's apply). Hosts apply from the
    // next search, list-page load and play on; a new main site loads the menu again.
    void applySettings(const settings::Settings& fileValues);
    // The status line names a settings file that had a problem at start-up.
    void reportSettingsProblem(const QString& text);

    // Handlers, run on the UI thread; they read what they need from the controls.
    void onSearchClicked();
    void onMenuItemClicked();
    void onEpisodeDoubleClicked();
    void onLineLinkPressed();
    void searchTitle(const Text& title);

    // The watch history: recording on or off for this run, clearing all of it or one title (GBK). None
    // of them waits for the library.
    WatchHistory& history() const { return *history_; }
    void setHistoryRecording(bool on);
    void clearHistory();
    void clearHistoryTitle(const Text& title);
    // The group of the roller menu that lists the titles watched, most recent first.
    static constexpr int kRecentGroup = 2;

    // What plays in the player, and what follows it.
    EpisodePlayback& playback() const { return *playback_; }

    // The portals: every rule found (with those that did not load), and those offered by the chooser,
    // the built-in portal first; the chooser's last item, 全部, searches all of them.
    const std::vector<portals::FoundRule>& foundRules() const { return foundRules_; }
    const std::vector<RulePortal>& portalsOffered() const { return portals_; }
    QStringList ruleProblems() const { return ruleProblems_; }
    // The id of the portal the list's rows came from ("builtin" for the built-in portal's).
    const std::string& listedPortal() const { return listedPortal_; }
    CandidatePanel* candidatePanel() const { return candidates_; }
    RuleSearches& ruleSearches() const { return *ruleSearches_; }

    // The home view, in the player's place while nothing plays.
    HomeView& home() const { return *home_; }
    // Follows the title searched last, or unfollows it (the 追番 button and Ctrl+D); follow or
    // unfollow a title (GBK). None of them waits for the library.
    void toggleFollowCurrent();
    void setFollowed(const Text& title, bool followed);
    bool isFollowed(const Text& title) const;
    // Looks at the followed titles again now (it also happens by itself after start-up); false while
    // a look is under way or when there is nothing to look at.
    bool checkFollows();
    FollowWatcher& followWatcher() const { return *followWatcher_; }

signals:
    // The window's first paint is on the screen: what it does not need in order to show (the window
    // icon, the web module) starts from here on, so that none of it holds up that paint. A window not
    // painted within a second of its start (started minimised, never shown) says so all the same.
    void firstPainted();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void createControls(QtWindowSystem& windows);
    // The start-up work, at the end of the constructor.
    void beginStartUpWork();
    void onLoaderDocumentComplete();
    void onLoaderLoadFailed();
    // How the current search's chain ended: rows found, or none and the failure text of its request.
    void onSearchEnded(std::size_t rows, const QString& failure);
    // The line window confirmed line: playback starts there, 编辑框2 holds its prefix.
    void onLineChosen(int line);
    void startMenuLoad();
    // At the first paint (or a second after start-up without one).
    void afterFirstPaint();
    void onHistoryOpened(const QString& notice);
    void refreshRecentTitles();
    void showRecentTitles(std::vector<library::TitleRecord> titles);
    void markWatchedRows();
    // The portals found at start (or after the settings changed), in the chooser's order; at start, the
    // ones found meanwhile on a worker (findPortalsMeanwhile).
    void loadPortals();
    void findPortalsMeanwhile();
    void searchOnRules(const Text& title, int chosen);
    void onCandidatesFound(quint64 search, int portal, const QList<FoundCandidate>& found);
    void onPortalEnded(quint64 search, int portal, const QString& failure, const QString& changed);
    void onPortalSilent(quint64 search, int portal);
    void onCandidateChosen(int portal, int candidate);
    void onTitleRead(quint64 open, const TitleRows& rows, const QString& failure, const QString& changed);
    void showSource(int source);
    // Puts the chooser on the portal with id (the built-in one when it is not offered).
    void choosePortal(const std::string& id);
    // Every portal of the current search has answered, failed or fallen silent: the status line says how
    // it went.
    void showRuleSearchStatus();
    void showRecentMenu(const QPoint& position);
    // The home view: its contents read again, shown, and shown in the player's place or not.
    void refreshHome();
    void showHome(const HomeContents& contents);
    void setHomeShown(bool shown);
    void onCardOpened(const QByteArray& title, const QByteArray& episode, bool finished);
    void onFollowChecked(const QByteArray& title, int episodes, const QByteArray& poster);
    void updateFollowButton();
    // Keeps the current search's poster as the title's (a title played or followed).
    void keepCurrentPoster();
    // The settings' consumers in the window: the session's hosts, the line table, the menu, history.
    void onSettingsChanged(const settings::Settings& now, const settings::Settings& before);

    session::Session& session_;
    SettingsStore store_;
    PlaybackLineTable lines_;
    MessagePrompt prompt_ = showMessageBox;

    // 编辑框2 ("edit box 2", a fixed control name): the hidden box that holds the current line's prefix.
    QLineEdit* prefixBox_ = nullptr;
    QLabel* promptLabel_ = nullptr;        // 透明标签1
    HyperlinkLabel* lineLink_ = nullptr;   // 超级链接框1
    QPushButton* searchButton_ = nullptr;  // 按钮1
    QLineEdit* keywordBox_ = nullptr;      // 编辑框1
    HtmlView* player_ = nullptr;           // 超文本浏览框2
    EpisodeList* episodes_ = nullptr;      // 超级列表框1
    PictureBox* poster_ = nullptr;         // 图片框1
    HtmlView* loader_ = nullptr;           // 超文本浏览框1
    RollerMenu* menu_ = nullptr;           // 卷帘式菜单1
    StatusLine* statusLine_ = nullptr;     // 状态栏1
    QPushButton* settingsButton_ = nullptr;
    QComboBox* portalChooser_ = nullptr;  // 网站选择框
    QComboBox* sourceBox_ = nullptr;  // 片源选择框, over the list while a title lists several sources
    CandidatePanel* candidates_ = nullptr;
    RuleSearches* ruleSearches_ = nullptr;
    std::vector<portals::FoundRule> foundRules_;
    std::future<std::vector<portals::FoundRule>> portalsBeingFound_;
    std::vector<RulePortal> portals_;
    QStringList ruleProblems_;
    std::string listedPortal_ = portals::kBuiltinId;
    // The current search on rules: which portals, how each ended, its candidates.
    RuleSearchRound ruleSearch_;
    int openedPortal_ = -1;  // index into ruleSearch_.portals
    int openedCandidate_ = -1;
    TitleRows titleRows_;
    QStringList sources_;

    std::shared_ptr<QtEpisodeSink> episodeSink_;
    std::shared_ptr<QtMenuSink> menuSink_;
    std::shared_ptr<QtPosterSink> posterSink_;
    // The title of the most recent search, as the status line quotes it.
    QString searchedTitle_;
    Text searchedTitleGbk_;
    // The label to select when the current search's rows are in (a title picked from the watched ones).
    QString labelToSelect_;
    WatchHistory* history_ = nullptr;
    std::unique_ptr<EpisodeRows> rows_;
    EpisodePlayback* playback_ = nullptr;
    PlayerKeys* keys_ = nullptr;
    QPointer<QWidget> fullscreenWindow_;
    HomeView* home_ = nullptr;
    PosterShelf* posters_ = nullptr;
    FollowWatcher* followWatcher_ = nullptr;
    QPushButton* followButton_ = nullptr;
    // The followed titles as the library last told them (GBK).
    QSet<QByteArray> followed_;
    // A card was opened: once its search's rows are in, play the row (the one after it when finished).
    bool playWhenFound_ = false;
    bool playNextWhenFound_ = false;
    // The watched titles as listed in the group: title and its last episode (GBK).
    std::vector<std::pair<Text, Text>> recentTitles_;
    std::vector<std::string> recentPortals_;  // the portal of each, by its id
    // The portal of each title on the home view (cards and follows), by the title's bytes.
    QHash<QByteArray, std::string> cardPortals_;
    QPointer<LineWindow> lineWindow_;
    QPointer<SettingsDialog> settingsDialog_;
    // Brings the start-up worker's report on the list pages to the UI thread; shared with that worker,
    // which may outlive the window.
    std::shared_ptr<UiDispatcher> dispatcher_ = std::make_shared<UiDispatcher>(this);
};

}  // namespace velmora::app
