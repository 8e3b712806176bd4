/*
 * Paints a cell in layers: the standard text first, then for column 0 the progress bar and, on the
 * playing row, the mark over the bar's right end. It keeps no state and reads everything from the
 * index's roles.
 */
#include "app/EpisodeRowDelegate.h"

#include <QPainter>
#include <algorithm>

namespace velmora::app {

void EpisodeRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    const bool playing = index.column() == 0 && index.data(kPlayingRole).toBool();
    QStyleOptionViewItem room = option;
    const int markWidth = option.fontMetrics.horizontalAdvance(QStringLiteral("▶")) + 6;
    if (playing) {
        // The label keeps its text; the mark takes the cell's right end.
        room.rect.setRight(room.rect.right() - markWidth);
    }
    // The cell's background is confined to the narrowed room too, which is why the mark fills its
    // own below.
    QStyledItemDelegate::paint(painter, room, index);
    if (index.column() != 0) {
        return;
    }
    painter->save();
    const QVariant progress = index.data(kProgressRole);
    if (progress.isValid()) {
        const bool finished = index.data(kFinishedRole).toBool();
        // Finished outranks the stored fraction: 0.9 and finished draws a full bar.
        const double fraction = finished ? 1.0 : std::clamp(progress.toDouble(), 0.0, 1.0);
        // bottom() is the last pixel row inside the cell: for rows 0 to 19 the bar covers 17 and
        // 18.
        const QRectF bar(option.rect.left() + 2, option.rect.bottom() - 2, option.rect.width() - 4, 2);
        painter->fillRect(bar, option.palette.mid());
        // At least 4% is filled, so a barely started episode still shows.
        painter->fillRect(QRectF(bar.left(), bar.top(), bar.width() * std::max(fraction, 0.04), bar.height()),
                          finished ? QColor(0x2e, 0x9d, 0x4f) : QColor(0x1a, 0x73, 0xe8));
    }
    if (playing) {
        const QRect mark(option.rect.right() - markWidth, option.rect.top(), markWidth, option.rect.height());
        const bool selected = (option.state & QStyle::State_Selected) != 0;
        painter->fillRect(mark, selected ? option.palette.highlight() : option.palette.base());
        painter->setPen(selected ? option.palette.highlightedText().color() : QColor(0x1a, 0x73, 0xe8));
        painter->drawText(mark, Qt::AlignCenter, QStringLiteral("▶"));
    }
    painter->restore();
}

}  // namespace velmora::app
