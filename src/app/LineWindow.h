#pragma once

#include <QWidget>
#include <optional>

#include "app/MessagePrompt.h"
#include "app/PlaybackLineTable.h"

class QComboBox;
class QHideEvent;
class QLabel;
class QPushButton;
class QShowEvent;

namespace velmora::app {

class LineHealth;

// The small window where the user picks a playback line. It has no owner and is not modal; it stays
// open after a confirmation and is closed by the user. Each time it is shown it measures every line
// (LineHealth) and shows the results beside the choices and, for the chosen line, below the button.
class LineWindow : public QWidget {
    Q_OBJECT

public:
    LineWindow(PlaybackLineTable lines, MessagePrompt prompt);

    void onLineConfirmed();
    // The hosts changed in the settings: the next confirmation writes a prefix of the new table, and a
    // window on screen measures the new lines.
    void setLines(PlaybackLineTable lines);
    // What the window shows for line: "测速中…" while it is measured, "35 ms" or "不可用"; empty before
    // the first measurement and outside 0 to 6.
    QString healthText(int line) const;

signals:
    // The user confirmed line (0 to 6); the confirmation's message follows.
    void lineConfirmed(int line);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void startProbes();
    void showProbe(int line, std::optional<int> milliseconds);
    void showChosenHealth();

    PlaybackLineTable lines_;
    MessagePrompt prompt_;
    QComboBox* lineChoice_;
    QPushButton* confirmButton_;
    QLabel* chosenHealth_;
    LineHealth* health_;
};

}  // namespace velmora::app
