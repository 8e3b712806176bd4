#pragma once

#include <QToolBox>

class QTableView;

namespace velmora::app {

class MenuGroupModel;

// A vertical strip of titled groups, each a list of text items; the user opens a group and clicks an
// item. Groups and items count from 0.
//
// Each group is drawn by a one-column table without headers or grid, which looks and answers like a
// list but lays out only the rows on screen: a list view lays all its items out again after every
// insertion, which at a million titles costs tens of milliseconds per batch.
class RollerMenu : public QToolBox {
    Q_OBJECT

public:
    explicit RollerMenu(const QStringList& groupTitles, QWidget* parent = nullptr);

    int groupCount() const { return count(); }
    int currentGroup() const { return currentIndex(); }
    // Current item of the current group, -1 when none.
    int currentItem() const;
    int itemCount(int group) const;
    // Empty when group or item is out of range.
    QString itemText(int group, int item) const;
    // Appends at the end of the group; an unknown group is ignored.
    void addItem(const QString& text, int group);
    void addItems(QStringList texts, int group);
    // Replaces the group's items; an unknown group is ignored.
    void setItems(QStringList texts, int group);
    // The view of a group, nullptr for an unknown group.
    QTableView* groupView(int group) const;

signals:
    void itemClicked();

protected:
    void changeEvent(QEvent* event) override;

private:
    MenuGroupModel* groupModel(int group) const;
    void fitRowHeights();
};

}  // namespace velmora::app
