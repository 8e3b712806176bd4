#pragma once

#include <QPointer>
#include <QWidget>

#include "app/MessagePrompt.h"
#include "app/PlaybackLineTable.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace velmora::app {

// The small window where the user picks a playback line. It has no owner and is not modal; it stays
// open after a confirmation and is closed by the user.
class LineWindow : public QWidget {
    Q_OBJECT

public:
    // prefixBox is the main window's hidden edit box holding the current line prefix.
    LineWindow(PlaybackLineTable lines, QLineEdit* prefixBox, MessagePrompt prompt);

    void onLineConfirmed();
    // The hosts changed in the settings: the next confirmation writes a prefix of the new table.
    void setLines(PlaybackLineTable lines) { lines_ = std::move(lines); }

private:
    PlaybackLineTable lines_;
    QPointer<QLineEdit> prefixBox_;
    MessagePrompt prompt_;
    QComboBox* lineChoice_;
    QPushButton* confirmButton_;
};

}  // namespace velmora::app
