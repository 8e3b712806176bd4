#include "app/web/NoticeText.h"

#include <QFontMetrics>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <array>
#include <utility>

namespace velmora::app {

namespace {

constexpr std::array<std::pair<char16_t, const char*>, 12> kBidiMarks = {{
    {u'\u061C', "[ALM]"},
    {u'\u200E', "[LRM]"},
    {u'\u200F', "[RLM]"},
    {u'\u202A', "[LRE]"},
    {u'\u202B', "[RLE]"},
    {u'\u202C', "[PDF]"},
    {u'\u202D', "[LRO]"},
    {u'\u202E', "[RLO]"},
    {u'\u2066', "[LRI]"},
    {u'\u2067', "[RLI]"},
    {u'\u2068', "[FSI]"},
    {u'\u2069', "[PDI]"},
}};

// Enough characters for any few lines at any width a screen has; the rest of a long text is never laid
// out, so a megabyte message costs no more than a short one.
constexpr qsizetype kLayoutLimit = 8192;

}  // namespace

QString withVisibleBidiMarks(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const auto* mark = std::find_if(kBidiMarks.begin(), kBidiMarks.end(),
                                        [c](const auto& entry) { return entry.first == c.unicode(); });
        if (mark != kBidiMarks.end()) {
            out += QLatin1String(mark->second);
        } else {
            out += c;
        }
    }
    return out;
}

ElidedText elideToLines(const QString& text, const QFont& font, int width, int maxLines) {
    QString laid = text.left(kLayoutLimit);
    laid.replace(QLatin1String("\r\n"), QString(QChar::LineSeparator));
    laid.replace(QLatin1Char('\r'), QChar::LineSeparator);
    laid.replace(QLatin1Char('\n'), QChar::LineSeparator);
    while (laid.endsWith(QChar::LineSeparator)) {
        laid.chop(1);  // an empty last line shows nothing, so it hides nothing either
    }

    QTextLayout layout(laid, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    ElidedText result;
    QStringList lines;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        line.setLineWidth(std::max(width, 1));
        if (lines.size() == maxLines) {
            result.elided = true;
            break;
        }
        QString piece = laid.mid(line.textStart(), line.textLength());
        piece.remove(QChar::LineSeparator);
        lines.append(piece);
    }
    layout.endLayout();
    if (text.size() > kLayoutLimit) {
        result.elided = true;
    }
    if (result.elided && !lines.isEmpty()) {
        // The ellipsis takes the place of the last line's end, so that it fits the width.
        const QFontMetrics metrics(font);
        const QString ellipsis(QChar(0x2026));
        QString& last = lines.last();
        while (!last.isEmpty() && metrics.horizontalAdvance(last + ellipsis) > width) {
            last.chop(1);
        }
        last += ellipsis;
    }
    result.lines = lines.join(QLatin1Char('\n'));
    return result;
}

}  // namespace velmora::app
