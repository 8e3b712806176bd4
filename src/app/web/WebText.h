#pragma once

// Texts crossing between the core (GBK bytes) and Qt WebEngine (QString).

#include <QString>

#include "text/Text.h"

namespace velmora::app {

QString gbkToQString(const Text& text);
Text qStringToGbk(const QString& text);

}  // namespace velmora::app
