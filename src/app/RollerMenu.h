#pragma once

#include <QToolBox>

class QListWidget;

namespace velmora::app {

// A vertical strip of titled groups, each a list of text items; the user opens a group and clicks an
// item. Groups and items count from 0.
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
    void addItems(const QStringList& texts, int group);
    QListWidget* groupList(int group) const;

signals:
    void itemClicked();
};

}  // namespace velmora::app
