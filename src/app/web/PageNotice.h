#pragma once

// A page's message shown inside its own view: a bar across the top of the view with the text and a
// close button. It blocks nothing, neither the page nor any window, and goes with the view wherever
// the view is shown (fullscreen included).
//
// However long the message, the bar shows at most kLines lines of it, the last one ending in an
// ellipsis; the expand button (shown only then) opens the whole text in a scrolling box no taller than
// half the view. Bidirectional control characters are shown as marks, not applied (NoticeText).

#include <QFrame>

class QLabel;
class QPlainTextEdit;
class QToolButton;

namespace velmora::app {

class PageNotice : public QFrame {
    Q_OBJECT

public:
    static constexpr int kLines = 3;

    // Shows text in view, replacing a notice already shown there.
    static void show(QWidget* view, const QString& text);
    // Removes the notice from view, if it shows one.
    static void dismiss(QWidget* view);

    // The message as shown in full (bidirectional controls as marks).
    QString text() const { return text_; }
    // The lines the bar shows while not expanded.
    QString shownLines() const;
    bool expanded() const { return fullText_ != nullptr; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit PageNotice(QWidget* view);
    void setMessage(const QString& text);
    void expand();
    void fitToView();

    QString text_;
    QLabel* label_;
    QToolButton* expand_;
    QToolButton* close_;
    QPlainTextEdit* fullText_ = nullptr;
};

}  // namespace velmora::app
