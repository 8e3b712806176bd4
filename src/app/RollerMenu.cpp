#include "app/RollerMenu.h"

#include <QListWidget>

namespace velmora::app {

RollerMenu::RollerMenu(const QStringList& groupTitles, QWidget* parent) : QToolBox(parent) {
    for (int group = 0; group < groupTitles.size(); ++group) {
        auto* list = new QListWidget(this);
        list->setObjectName(QStringLiteral("group%1").arg(group));
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        // Every item is one line of the same font: the view then lays out a list of a million titles
        // without measuring each one.
        list->setUniformItemSizes(true);
        // The item's own signal, not currentRowChanged: clicking the selected item again searches again.
        connect(list, &QListWidget::itemClicked, this, [this] { emit itemClicked(); });
        QToolBox::addItem(list, groupTitles.at(group));
    }
}

QListWidget* RollerMenu::groupList(int group) const {
    return qobject_cast<QListWidget*>(widget(group));
}

int RollerMenu::currentItem() const {
    const QListWidget* list = groupList(currentGroup());
    return list != nullptr ? list->currentRow() : -1;
}

int RollerMenu::itemCount(int group) const {
    const QListWidget* list = groupList(group);
    return list != nullptr ? list->count() : 0;
}

QString RollerMenu::itemText(int group, int item) const {
    const QListWidget* list = groupList(group);
    if (list == nullptr) {
        return {};
    }
    const QListWidgetItem* entry = list->item(item);
    return entry != nullptr ? entry->text() : QString();
}

void RollerMenu::addItem(const QString& text, int group) {
    if (QListWidget* list = groupList(group)) {
        list->addItem(text);
    }
}

void RollerMenu::addItems(const QStringList& texts, int group) {
    if (QListWidget* list = groupList(group)) {
        list->addItems(texts);
    }
}

}  // namespace velmora::app
