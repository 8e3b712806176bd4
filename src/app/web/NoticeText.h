#pragma once

// What a page's message looks like in its notice: the text as written, except that bidirectional
// control characters are shown as marks instead of being applied, and a long text cut to a few lines.

#include <QFont>
#include <QString>

namespace velmora::app {

// text with each bidirectional control character (embeddings, overrides, isolates and their ends, the
// left-to-right, right-to-left and Arabic letter marks) replaced by its visible name, as "[RLO]".
// "A\u202Eevil.exe\u202C" would otherwise read "Aexe.live".
QString withVisibleBidiMarks(const QString& text);

struct ElidedText {
    QString lines;        // at most maxLines lines, joined with '\n'
    bool elided = false;  // lines leaves out part of the text
};

// text as it wraps at width pixels in font, cut to its first maxLines lines; when more would follow, the
// last line ends in an ellipsis. Line breaks in text (LF, CR LF or CR) start a new line.
ElidedText elideToLines(const QString& text, const QFont& font, int width, int maxLines);

}  // namespace velmora::app
