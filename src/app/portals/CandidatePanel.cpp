/*
 * Shows search results as a two-level tree, with a top-level group per portal and a child row per
 * candidate. Positions serve as identity: begin() creates the groups in the order of the names,
 * and later calls find a group or row by its index alone. Callers must therefore call begin()
 * first and keep to that order. An index without a row is ignored or answered with an empty value.
 */
#include "app/portals/CandidatePanel.h"

#include <QHeaderView>
#include <QPixmap>

#include "app/portals/RuleSearches.h"

namespace velmora::app {

namespace {

// Holds a poster's original bytes on its row, beside the scaled icon.
constexpr int kPosterRole = Qt::UserRole + 1;
constexpr QSize kPosterSize{48, 64};

}  // namespace

CandidatePanel::CandidatePanel(QWidget* parent) : QTreeWidget(parent) {
    setColumnCount(2);
    setHeaderLabels({QStringLiteral("片名"), QStringLiteral("网站")});
    // With the last section free, the title column takes the spare width and the portal column
    // stays as wide as its text.
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(0, QHeaderView::Stretch);
    header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    setIconSize(kPosterSize);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    // Headings are lower than poster rows; uniform heights would size every row after the first
    // one.
    setUniformRowHeights(false);
    connect(this, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        // A heading has no parent, so a click on it chooses nothing.
        if (QTreeWidgetItem* group = item->parent()) {
            emit candidateChosen(indexOfTopLevelItem(group), group->indexOfChild(item));
        }
    });
}

void CandidatePanel::begin(const QStringList& portals) {
    clear();
    names_ = portals;
    for (const QString& name : portals) {
        auto* group = new QTreeWidgetItem(this, {QStringLiteral("%1：正在搜索…").arg(name)});
        // Spanning and expanding take effect only on an item already in the tree, which the
        // constructor above saw to.
        group->setFirstColumnSpanned(true);
        // Enabled but not selectable, so a heading cannot become a selected row.
        group->setFlags(Qt::ItemIsEnabled);
        QFont font = group->font(0);
        font.setBold(true);
        group->setFont(0, font);
        group->setExpanded(true);
    }
}

void CandidatePanel::addCandidates(int portal, const QList<FoundCandidate>& candidates) {
    QTreeWidgetItem* group = topLevelItem(portal);
    if (group == nullptr) {
        return;
    }
    // Counts this call's candidates only, which is the group's total when a portal delivers once
    // per search.
    group->setText(0, QStringLiteral("%1：%2 个结果").arg(names_.value(portal)).arg(candidates.size()));
    for (const FoundCandidate& candidate : candidates) {
        auto* item = new QTreeWidgetItem(group, {candidate.title, names_.value(portal)});
        // Reserves 64 + 4 = 68 pixels before any poster arrives, so rows do not jump when the
        // icons come in.
        item->setSizeHint(0, QSize(0, kPosterSize.height() + 4));
    }
    group->setExpanded(true);
}

void CandidatePanel::setPortalState(int portal, const QString& state) {
    if (QTreeWidgetItem* group = topLevelItem(portal)) {
        group->setText(0, QStringLiteral("%1：%2").arg(names_.value(portal), state));
    }
}

void CandidatePanel::setPoster(int portal, int candidate, const QByteArray& image) {
    QTreeWidgetItem* group = topLevelItem(portal);
    QTreeWidgetItem* item = group != nullptr ? group->child(candidate) : nullptr;
    QPixmap picture;
    // Bytes that do not decode as an image leave the row as it was, so poster() returns only bytes
    // that did.
    if (item == nullptr || !picture.loadFromData(image)) {
        return;
    }
    item->setData(0, kPosterRole, image);
    // Fits the picture inside 48 x 64 without distortion: one of 100 x 200 becomes 32 x 64.
    item->setIcon(0, QIcon(picture.scaled(kPosterSize, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

QByteArray CandidatePanel::poster(int portal, int candidate) const {
    QTreeWidgetItem* group = topLevelItem(portal);
    QTreeWidgetItem* item = group != nullptr ? group->child(candidate) : nullptr;
    return item != nullptr ? item->data(0, kPosterRole).toByteArray() : QByteArray();
}

int CandidatePanel::candidateCount(int portal) const {
    QTreeWidgetItem* group = topLevelItem(portal);
    return group != nullptr ? group->childCount() : 0;
}

QString CandidatePanel::candidateTitle(int portal, int candidate) const {
    QTreeWidgetItem* group = topLevelItem(portal);
    QTreeWidgetItem* item = group != nullptr ? group->child(candidate) : nullptr;
    return item != nullptr ? item->text(0) : QString();
}

QString CandidatePanel::heading(int portal) const {
    QTreeWidgetItem* group = topLevelItem(portal);
    return group != nullptr ? group->text(0) : QString();
}

void CandidatePanel::choose(int portal, int candidate) {
    QTreeWidgetItem* group = topLevelItem(portal);
    if (group != nullptr && group->child(candidate) != nullptr) {
        setCurrentItem(group->child(candidate));
        // Making an item current does not raise itemClicked, so the signal is emitted here.
        emit candidateChosen(portal, candidate);
    }
}

}  // namespace velmora::app
