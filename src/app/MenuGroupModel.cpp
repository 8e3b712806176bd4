/*
 * Holds one flat column of strings and serves them by row, announcing growth and replacement
 * through the base class's insert and reset calls.
 */
#include "app/MenuGroupModel.h"

#include <iterator>

namespace velmora::app {

int MenuGroupModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is an item, and items of a flat list have no children.
    return parent.isValid() ? 0 : static_cast<int>(texts_.size());
}

QVariant MenuGroupModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.column() != 0 || role != Qt::DisplayRole) {
        return {};
    }
    return text(index.row());
}

QString MenuGroupModel::text(int row) const {
    return row >= 0 && static_cast<std::size_t>(row) < texts_.size() ? texts_[static_cast<std::size_t>(row)]
                                                                     : QString();
}

void MenuGroupModel::append(QStringList texts) {
    if (texts.isEmpty()) {
        return;
    }
    const auto first = static_cast<int>(texts_.size());
    // The last row is inclusive: 3 titles added to 10 announce rows 10 to 12, and an empty run
    // would announce 10 to 9.
    beginInsertRows({}, first, first + static_cast<int>(texts.size()) - 1);
    texts_.insert(texts_.end(), std::make_move_iterator(texts.begin()), std::make_move_iterator(texts.end()));
    endInsertRows();
}

void MenuGroupModel::replace(QStringList texts) {
    beginResetModel();
    texts_.assign(std::make_move_iterator(texts.begin()), std::make_move_iterator(texts.end()));
    endResetModel();
}

}  // namespace velmora::app
