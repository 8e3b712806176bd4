/*
 * Offers the playback lines in a drop-down and shows how fast each one answers. A measurement is
 * kept as a role on its line's item, and both the list's delegate and the label under the button
 * read it from there. Showing the window starts a round of probes, whose results arrive one by one
 * through showProbe; hiding it stops the round. Confirming only emits the line's number, and the
 * receiver does the switching.
 */
#include "app/LineWindow.h"

#include <QComboBox>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QStringList>
#include <QStyledItemDelegate>

#include "app/LineHealth.h"

namespace velmora::app {

namespace {

// Where an item keeps its line's measurement, beside its text, which stays the line's name.
constexpr int kHealthRole = Qt::UserRole + 1;

QString measuring() {
    return QStringLiteral("测速中…");
}

// Draws an item of the drop-down as usual, then its line's measurement right-aligned after the name.
class HealthDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyledItemDelegate::paint(painter, option, index);
        const QString health = index.data(kHealthRole).toString();
        // Before the first round the items carry no measurement and look like ordinary ones.
        if (health.isEmpty()) {
            return;
        }
        const bool selected = option.state.testFlag(QStyle::State_Selected);
        const QPalette::ColorGroup group =
            option.state.testFlag(QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
        painter->save();
        painter->setFont(option.font);
        // Follows the item's state, so the figure stays readable on the highlight.
        painter->setPen(option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
        painter->drawText(option.rect.adjusted(kMargin, 0, -kMargin, 0), Qt::AlignRight | Qt::AlignVCenter,
                          health);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        const QString health = index.data(kHealthRole).toString();
        if (!health.isEmpty()) {
            // Asks for the text's width plus three margins: a 40 px measurement adds 58 px.
            size.rwidth() += option.fontMetrics.horizontalAdvance(health) + 3 * kMargin;
        }
        return size;
    }

private:
    static constexpr int kMargin = 6;
};

}  // namespace

LineWindow::LineWindow(PlaybackLineTable lines, MessagePrompt prompt)
    : QWidget(nullptr, Qt::Window),
      lines_(std::move(lines)),
      prompt_(std::move(prompt)),
      lineChoice_(new QComboBox(this)),
      confirmButton_(new QPushButton(QStringLiteral("确定选择"), this)),
      chosenHealth_(new QLabel(this)),
      health_(new LineHealth(this)) {
    setObjectName(QStringLiteral("LineWindow"));
    setWindowTitle(QString());
    // Only the main window keeps the program running: closing it must end the program even while
    // this window is open.
    setAttribute(Qt::WA_QuitOnClose, false);
    // Closing destroys the window instead of hiding it, so whoever keeps a pointer to it must
    // notice the deletion.
    setAttribute(Qt::WA_DeleteOnClose);
    move(50, 50);
    resize(340, 96);

    confirmButton_->setObjectName(QStringLiteral("按钮1"));
    confirmButton_->setGeometry(104, 32, 136, 32);

    lineChoice_->setObjectName(QStringLiteral("组合框1"));
    lineChoice_->setGeometry(40, 8, 264, 20);
    // Serves the drop-down list only; the closed box shows just the name, hence the separate label
    // for the chosen line. The box does not own the delegate, so it is also made its parent.
    lineChoice_->setItemDelegate(new HealthDelegate(lineChoice_));
    // An item's position is its line number: the confirmed index, the stored measurements and the
    // probe results all rely on this order.
    for (int index = 0; index < PlaybackLineTable::kLineCount; ++index) {
        lineChoice_->addItem(PlaybackLineTable::itemText(index));
    }
    // Opens with no line chosen: the user picks one before confirming.
    lineChoice_->setCurrentIndex(-1);

    // The free strip below the button, as wide as the choice above it.
    chosenHealth_->setObjectName(QStringLiteral("线路测速"));
    chosenHealth_->setGeometry(40, 70, 264, 20);
    chosenHealth_->setAlignment(Qt::AlignCenter);

    connect(confirmButton_, &QPushButton::clicked, this, &LineWindow::onLineConfirmed);
    connect(lineChoice_, &QComboBox::currentIndexChanged, this, &LineWindow::showChosenHealth);
    connect(health_, &LineHealth::lineProbed, this, &LineWindow::showProbe);
}

void LineWindow::onLineConfirmed() {
    const int index = lineChoice_->currentIndex();
    // The index is -1 while nothing is chosen; then neither signal nor message goes out.
    if (!PlaybackLineTable::isLine(index)) {
        return;
    }
    // Emitted before the message, so directly connected slots have already switched the line when
    // the user reads that it worked.
    emit lineConfirmed(index);
    if (prompt_) {
        prompt_(QStringLiteral("更换线路成功！请重新选集！"));
    }
}

void LineWindow::setLines(PlaybackLineTable lines) {
    lines_ = std::move(lines);
    // A hidden window needs no round now, since its next showing probes the new table.
    if (isVisible()) {
        startProbes();
    }
}

QString LineWindow::healthText(int line) const {
    if (!PlaybackLineTable::isLine(line)) {
        return {};
    }
    return lineChoice_->itemData(line, kHealthRole).toString();
}

void LineWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The window system's own show events (a restore, say) are not a new opening.
    if (!event->spontaneous()) {
        startProbes();
    }
}

void LineWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Minimising comes from the window system and lets the round go on; only a hide by the program
    // or a close ends it.
    if (!event->spontaneous()) {
        health_->stop();
    }
}

void LineWindow::startProbes() {
    QStringList roots;
    for (int line = 0; line < PlaybackLineTable::kLineCount; ++line) {
        roots.append(lines_.root(line));
        // Replaces the last round's figures, so an old time is not taken for a new one.
        lineChoice_->setItemData(line, measuring(), kHealthRole);
    }
    showChosenHealth();
    // The roots are in line order, so the position a probe reports is the line number. A round
    // still running is ended by start itself.
    health_->start(roots);
}

void LineWindow::showProbe(int line, std::optional<int> milliseconds) {
    if (!PlaybackLineTable::isLine(line)) {
        return;
    }
    // No value means the line was not reachable, while a measured 0 still reads "0 ms".
    const QString text = milliseconds ? QStringLiteral("%1 ms").arg(*milliseconds) : QStringLiteral("不可用");
    lineChoice_->setItemData(line, text, kHealthRole);
    // Other lines change only in the list; the label belongs to the chosen one.
    if (line == lineChoice_->currentIndex()) {
        showChosenHealth();
    }
}

void LineWindow::showChosenHealth() {
    // With no line chosen healthText gives an empty string, which blanks the label.
    chosenHealth_->setText(healthText(lineChoice_->currentIndex()));
}

}  // namespace velmora::app
