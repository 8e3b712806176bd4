/*
 * Keeps two flags, visited and hovered, and derives the label's colour from them. Each event
 * handler changes its flag first and then calls applyColor, which writes the result into the
 * palette; visited is not cleared again.
 */
#include "app/HyperlinkLabel.h"

#include <QMouseEvent>

namespace velmora::app {

const QColor HyperlinkLabel::kOrdinaryColor{128, 128, 0};
const QColor HyperlinkLabel::kVisitedColor{128, 0, 0};
const QColor HyperlinkLabel::kHoverColor{51, 153, 255};

HyperlinkLabel::HyperlinkLabel(const QString& caption, QWidget* parent) : QLabel(caption, parent) {
    setCursor(Qt::PointingHandCursor);
    QFont underlined = font();
    underlined.setUnderline(true);
    setFont(underlined);
    applyColor();
}

QColor HyperlinkLabel::currentColor() const {
    // Hovering wins over visited: a label just pressed stays in the hover colour and shows the
    // visited one once the pointer leaves.
    if (hovered_) {
        return kHoverColor;
    }
    return visited_ ? kVisitedColor : kOrdinaryColor;
}

void HyperlinkLabel::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QLabel::mousePressEvent(event);
        return;
    }
    // Set before the signal goes out, so a slot that asks visited() already gets true.
    visited_ = true;
    applyColor();
    emit pressed();
}

void HyperlinkLabel::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    applyColor();
    QLabel::enterEvent(event);
}

void HyperlinkLabel::leaveEvent(QEvent* event) {
    hovered_ = false;
    applyColor();
    QLabel::leaveEvent(event);
}

void HyperlinkLabel::applyColor() {
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, currentColor());
    setPalette(palette);
}

}  // namespace velmora::app
