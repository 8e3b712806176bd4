#pragma once

#include <QStyledItemDelegate>

namespace velmora::app {

// Draws what the episode list tells besides its two texts, which stay as they are: a thin bar at the
// foot of a watched row's label (how far it was watched; full and green once finished) and a ▶ at the
// label's right end on the row that plays.
class EpisodeRowDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The roles of column 0 it reads: a fraction 0..1 watched (absent: not watched), finished, playing.
    static constexpr int kProgressRole = Qt::UserRole + 2;
    static constexpr int kFinishedRole = Qt::UserRole + 3;
    static constexpr int kPlayingRole = Qt::UserRole + 4;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

}  // namespace velmora::app
