#pragma once

// A page's message shown inside its own view: a bar across the top of the view with the text and a
// close button. It blocks nothing, neither the page nor any window, and goes with the view wherever
// the view is shown (fullscreen included).

#include <QFrame>

class QLabel;

namespace velmora::app {

class PageNotice : public QFrame {
    Q_OBJECT

public:
    // Shows text in view, replacing a notice already shown there.
    static void show(QWidget* view, const QString& text);
    // Removes the notice from view, if it shows one.
    static void dismiss(QWidget* view);

    QString text() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit PageNotice(QWidget* view);
    void fitToView();

    QLabel* label_;
};

}  // namespace velmora::app
