#pragma once

#include <QAbstractListModel>
#include <QStringList>
#include <deque>

namespace velmora::app {

// One roller-menu group's titles, read-only to the view: titles are only ever appended, a run at a time,
// so a list page of a million titles costs one insertion per run and no item object per title. A deque,
// because a growing array would now and then copy a million titles into fresh memory on the UI thread.
class MenuGroupModel : public QAbstractListModel {
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // Empty when row is out of range.
    QString text(int row) const;
    void append(QStringList texts);
    // Replaces every title.
    void replace(QStringList texts);

private:
    std::deque<QString> texts_;
};

}  // namespace velmora::app
