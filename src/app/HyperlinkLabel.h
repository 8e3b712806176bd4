#pragma once

#include <QLabel>

namespace velmora::app {

// A caption that acts like a link without a target: it reacts on the left button going down (not on
// release) and colours itself by state.
class HyperlinkLabel : public QLabel {
    Q_OBJECT

public:
    // Colours by state: ordinary, visited (pressed at least once), pointer over it.
    static const QColor kOrdinaryColor;
    static const QColor kVisitedColor;
    static const QColor kHoverColor;

    explicit HyperlinkLabel(const QString& caption, QWidget* parent = nullptr);

    bool visited() const { return visited_; }
    QColor currentColor() const;

signals:
    void pressed();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void applyColor();

    bool visited_ = false;
    bool hovered_ = false;
};

}  // namespace velmora::app
