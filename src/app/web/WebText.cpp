/*
 * Both conversions go through UTF-8, the form that QString and the code page functions share.
 */
#include "app/web/WebText.h"

#include "text/CodePage.h"

namespace velmora::app {

QString gbkToQString(const Text& text) {
    return QString::fromStdString(text::gbkToUtf8(text));
}

Text qStringToGbk(const QString& text) {
    return text::utf8ToGbk(text.toStdString());
}

}  // namespace velmora::app
