#include "app/web/NavigationScript.h"

#include <QByteArray>
#include <string_view>

namespace velmora::app {

namespace {

constexpr std::string_view kHex = "0123456789ABCDEF";

void appendEscape(QString& out, unsigned byte) {
    out += QLatin1Char('%');
    out += QLatin1Char(kHex[byte >> 4]);
    out += QLatin1Char(kHex[byte & 0x0F]);
}

// ASCII stays as written (escapes included); everything else becomes escaped UTF-8. A lone surrogate
// becomes the escaped replacement character, as the browser would send it.
QString asciiAddress(const QString& address) {
    QString out;
    out.reserve(address.size());
    qsizetype i = 0;
    while (i < address.size()) {
        const QChar c = address.at(i);
        if (c.unicode() < 0x80) {
            out += c;
            ++i;
            continue;
        }
        qsizetype length = 1;
        if (c.isHighSurrogate() && i + 1 < address.size() && address.at(i + 1).isLowSurrogate()) {
            length = 2;
        }
        const QString unit =
            (c.isSurrogate() && length == 1) ? QString(QChar::ReplacementCharacter) : address.mid(i, length);
        for (const char byte : unit.toUtf8()) {
            appendEscape(out, static_cast<unsigned char>(byte));
        }
        i += length;
    }
    return out;
}

// A JavaScript string literal of ASCII text: quotes, backslashes and control characters escaped.
QString stringLiteral(const QString& ascii) {
    QString out = QStringLiteral("\"");
    for (const QChar c : ascii) {
        const char16_t u = c.unicode();
        if (u == u'"' || u == u'\\') {
            out += QLatin1Char('\\');
            out += c;
        } else if (u < 0x20 || u == 0x7F) {
            out += QStringLiteral("\\u00");
            out += QLatin1Char(kHex[u >> 4]);
            out += QLatin1Char(kHex[u & 0x0F]);
        } else {
            out += c;
        }
    }
    out += QLatin1Char('"');
    return out;
}

}  // namespace

bool isWebAddress(const QString& address) {
    return address.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
           address.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

QString navigationScript(const QString& blankUrl, const QString& address) {
    if (!isWebAddress(address)) {
        return {};
    }
    // replace, not assign: the blank document stays out of the history. An address the browser cannot
    // parse simply loads nothing.
    static const QString kScript = QStringLiteral(R"JS((function (blank, address) {
  if (location.href !== blank) return false;
  if (!globalThis.__velmoraNavigated) {
    globalThis.__velmoraNavigated = true;
    try { location.replace(address); } catch (e) {}
  }
  return true;
})()JS");
    return kScript + stringLiteral(asciiAddress(blankUrl)) + QStringLiteral(", ") +
           stringLiteral(asciiAddress(address)) + QStringLiteral(")");
}

}  // namespace velmora::app
