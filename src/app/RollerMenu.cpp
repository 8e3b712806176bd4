#include "app/RollerMenu.h"

#include <QEvent>
#include <QHeaderView>
#include <QTableView>
#include <utility>

#include "app/MenuGroupModel.h"

namespace velmora::app {

namespace {

// Room around a title's line, as a list item of the same font has.
constexpr int kRowPadding = 4;

}  // namespace

RollerMenu::RollerMenu(const QStringList& groupTitles, QWidget* parent) : QToolBox(parent) {
    for (int group = 0; group < groupTitles.size(); ++group) {
        auto* view = new QTableView(this);
        view->setObjectName(QStringLiteral("group%1").arg(group));
        view->setModel(new MenuGroupModel(view));
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->setSelectionMode(QAbstractItemView::SingleSelection);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        view->setTabKeyNavigation(false);
        view->setShowGrid(false);
        view->setWordWrap(false);
        view->horizontalHeader()->hide();
        view->horizontalHeader()->setStretchLastSection(true);
        // Every row is one line of the same font: no row is ever measured.
        view->verticalHeader()->hide();
        view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        view->verticalHeader()->setMinimumSectionSize(1);
        // Any click on an item, not a change of the current one: clicking the selected item again
        // searches again.
        connect(view, &QAbstractItemView::clicked, this, [this] { emit itemClicked(); });
        QToolBox::addItem(view, groupTitles.at(group));
    }
    fitRowHeights();
}

QTableView* RollerMenu::groupView(int group) const {
    return qobject_cast<QTableView*>(widget(group));
}

MenuGroupModel* RollerMenu::groupModel(int group) const {
    const QTableView* view = groupView(group);
    return view != nullptr ? static_cast<MenuGroupModel*>(view->model()) : nullptr;
}

int RollerMenu::currentItem() const {
    const QTableView* view = groupView(currentGroup());
    return view != nullptr ? view->currentIndex().row() : -1;
}

int RollerMenu::itemCount(int group) const {
    const MenuGroupModel* model = groupModel(group);
    return model != nullptr ? model->rowCount() : 0;
}

QString RollerMenu::itemText(int group, int item) const {
    const MenuGroupModel* model = groupModel(group);
    return model != nullptr ? model->text(item) : QString();
}

void RollerMenu::addItem(const QString& text, int group) {
    addItems({text}, group);
}

void RollerMenu::addItems(QStringList texts, int group) {
    if (MenuGroupModel* model = groupModel(group)) {
        model->append(std::move(texts));
    }
}

void RollerMenu::setItems(QStringList texts, int group) {
    if (MenuGroupModel* model = groupModel(group)) {
        model->replace(std::move(texts));
    }
}

void RollerMenu::changeEvent(QEvent* event) {
    QToolBox::changeEvent(event);
    // The groups have the new font by now: it reaches the children first.
    if (event->type() == QEvent::FontChange) {
        fitRowHeights();
    }
}

void RollerMenu::fitRowHeights() {
    for (int group = 0; group < groupCount(); ++group) {
        QTableView* view = groupView(group);
        view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + kRowPadding);
    }
}

}  // namespace velmora::app
