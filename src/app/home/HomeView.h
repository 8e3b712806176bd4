#pragma once

// The home view, in the player's place while nothing plays: 继续观看, a card per watched title (poster,
// title, 第 N 集, the position as 12:34 / 24:00 and a bar), and 追番, the followed titles with
// 更新至第 N 集 and a 新 mark while the portal lists episodes the user has not seen listed. Native
// widgets only (no page, no script); both lists take the keyboard (arrows, Enter opens, Delete removes)
// and grow with the view. Titles travel as their GBK bytes, exactly as the library keeps them.

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QWidget>
#include <vector>

#include "library/Records.h"

class QLabel;
class QListView;
class QStandardItemModel;

namespace velmora::app {

namespace home {
// The roles the two lists' items carry (tests read them too).
enum Role {
    TitleRole = Qt::UserRole + 1,  // QByteArray, GBK
    EpisodeRole,                   // QByteArray, GBK: the card's episode label
    PositionRole,                  // double, seconds
    DurationRole,                  // double, seconds; 0 when unknown
    FinishedRole,                  // bool
    ListedRole,                    // int: episodes listed at the last look
    NewRole,                       // bool: the 新 mark
    PosterRole,                    // QImage
};
// 第 N 集 for a numbered label, the label itself for any other.
QString episodeText(const QString& label);
// 12:34 / 24:00, or 12:34 alone when the duration is unknown.
QString positionText(double position, double duration);
// 更新至第 N 集
QString listedText(int listed);
}  // namespace home

class HomeView : public QWidget {
    Q_OBJECT

public:
    explicit HomeView(QWidget* parent = nullptr);

    void setCards(const std::vector<library::EpisodeRecord>& cards);
    void setFollows(const std::vector<library::FollowRecord>& follows);
    void setPoster(const QByteArray& title, const QImage& poster);

    QListView* cardsView() const { return cards_; }
    QListView* followsView() const { return follows_; }

signals:
    // A card was opened: resume its episode (or, finished, offer the one after it).
    void cardOpened(const QByteArray& title, const QByteArray& episode, bool finished);
    void cardRemoved(const QByteArray& title);
    // A followed title was opened, or unfollowed from its menu.
    void followOpened(const QByteArray& title);
    void unfollowRequested(const QByteArray& title);
    // The titles whose posters the view shows and has not got yet.
    void postersWanted(const QList<QByteArray>& titles);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void openCard(const QModelIndex& index);
    void openFollow(const QModelIndex& index);
    void showCardMenu(const QPoint& position);
    void showFollowMenu(const QPoint& position);

    QLabel* cardsHeader_ = nullptr;
    QLabel* followsHeader_ = nullptr;
    QListView* cards_ = nullptr;
    QListView* follows_ = nullptr;
    QStandardItemModel* cardModel_ = nullptr;
    QStandardItemModel* followModel_ = nullptr;
    QHash<QByteArray, QImage> posters_;
};

}  // namespace velmora::app
