/*
 * Keeps a flat two-column table whose rows are top-level tree items, with each row's state held as
 * data roles on column 0 instead of in members, so clearing the rows drops their state too. The
 * watched role is turned into a text colour here, while EpisodeRowDelegate reads the progress,
 * finished and playing roles each time it paints. A row number outside the list finds no item, and
 * the methods answer that with a default value or by doing nothing.
 */
#include "app/EpisodeList.h"

#include <QHeaderView>
#include <QMouseEvent>

#include "app/EpisodeRowDelegate.h"

namespace velmora::app {

namespace {

// Shares column 0 with the delegate's roles, which take UserRole + 2 to + 4, so the numbers must
// stay distinct.
constexpr int kWatchedRole = Qt::UserRole + 1;

}  // namespace

EpisodeList::EpisodeList(QWidget* parent) : QTreeWidget(parent) {
    setColumnCount(2);
    setHeaderLabels({QStringLiteral("集数："), QStringLiteral("地址：")});
    setColumnWidth(0, 100);
    setColumnWidth(1, 200);
    header()->setStretchLastSection(false);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    // One row's height serves for all, so a delegate that made single rows taller would break the
    // layout.
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The view does not own its delegate; the parent passed here frees it.
    setItemDelegate(new EpisodeRowDelegate(this));
}

void EpisodeList::appendRow(const QString& label, const QString& address) {
    // The tree takes ownership of the item. A new row has no roles set: not watched, not playing,
    // and progress() gives -1.
    addTopLevelItem(new QTreeWidgetItem(QStringList{label, address}));
}

int EpisodeList::selectedRow() const {
    const QList<QTreeWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? -1 : indexOfTopLevelItem(selected.first());
}

QString EpisodeList::cellText(int row, int column) const {
    const QTreeWidgetItem* item = topLevelItem(row);
    if (item == nullptr || column < 0 || column >= columnCount()) {
        return {};
    }
    return item->text(column);
}

int EpisodeList::findLabel(const QString& label) const {
    for (int row = 0; row < rowCount(); ++row) {
        if (topLevelItem(row)->text(0) == label) {
            return row;
        }
    }
    return -1;
}

void EpisodeList::setWatched(int row, bool watched) {
    QTreeWidgetItem* item = topLevelItem(row);
    // A row never marked already reads as unwatched, so clearing it again changes nothing and
    // triggers no repaint.
    if (item == nullptr || isWatched(row) == watched) {
        return;
    }
    item->setData(0, kWatchedRole, watched);
    // The default brush has no style, which returns the text to the view's own colour. The muted
    // one is copied from the palette now, so a later palette change does not reach rows already
    // marked.
    const QBrush brush = watched ? palette().brush(QPalette::Disabled, QPalette::Text) : QBrush();
    for (int column = 0; column < columnCount(); ++column) {
        item->setForeground(column, brush);
    }
}

bool EpisodeList::isWatched(int row) const {
    const QTreeWidgetItem* item = topLevelItem(row);
    return item != nullptr && item->data(0, kWatchedRole).toBool();
}

void EpisodeList::setProgress(int row, double fraction, bool finished) {
    QTreeWidgetItem* item = topLevelItem(row);
    if (item == nullptr) {
        return;
    }
    // Stored as given: the delegate limits the fraction to 0..1 when drawing, but progress()
    // returns the raw value.
    item->setData(0, EpisodeRowDelegate::kProgressRole, fraction);
    item->setData(0, EpisodeRowDelegate::kFinishedRole, finished);
}

void EpisodeList::setPlayingRow(int row) {
    for (int other = 0; other < rowCount(); ++other) {
        QTreeWidgetItem* item = topLevelItem(other);
        // Writes only where the mark changes: moving it from row 3 to row 5 touches two items.
        // With -1 no row matches, so the old mark is just removed.
        if (item->data(0, EpisodeRowDelegate::kPlayingRole).toBool() != (other == row)) {
            item->setData(0, EpisodeRowDelegate::kPlayingRole, other == row);
        }
    }
}

int EpisodeList::playingRow() const {
    for (int row = 0; row < rowCount(); ++row) {
        if (topLevelItem(row)->data(0, EpisodeRowDelegate::kPlayingRole).toBool()) {
            return row;
        }
    }
    return -1;
}

double EpisodeList::progress(int row) const {
    const QTreeWidgetItem* item = topLevelItem(row);
    // An unset role gives an invalid value, which tells a row without a bar (-1) from one recorded
    // at 0.
    const QVariant value = item != nullptr ? item->data(0, EpisodeRowDelegate::kProgressRole) : QVariant();
    return value.isValid() ? value.toDouble() : -1;
}

bool EpisodeList::isFinished(int row) const {
    const QTreeWidgetItem* item = topLevelItem(row);
    return item != nullptr && item->data(0, EpisodeRowDelegate::kFinishedRole).toBool();
}

void EpisodeList::selectRow(int row) {
    QTreeWidgetItem* item = topLevelItem(row);
    // A failed findLabel can be passed straight in: -1 leaves the selection as it was.
    if (item == nullptr) {
        return;
    }
    setCurrentItem(item);
    scrollToItem(item, QAbstractItemView::PositionAtCenter);
}

void EpisodeList::mouseDoubleClickEvent(QMouseEvent* event) {
    // The base class selects the row under the pointer first.
    QTreeWidget::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton) {
        emit listDoubleClicked();
    }
}

}  // namespace velmora::app
