#pragma once

#include <string>

namespace velmora::app {

// Draws the Chinese characters of the application's font in family (fontconfig's choice for
// Simplified Chinese, app/PlatformStart.h), after the desktop's own font, which still draws what it
// covers. Left to itself, Qt completes a font that lacks Chinese from fontconfig's list for the Han
// script, which does not know the text is Chinese: with Noto Sans CJK it drew the Japanese forms of
// the characters, and it sorted that list at the first Chinese text, on the UI thread, while the
// window was being shown. Does nothing for an empty family. Needs the application object; before the
// first control.
void preferChineseFamily(const std::string& family);

}  // namespace velmora::app
