#pragma once

// Conversions between GBK, UTF-8 and UTF-16 as the rest of the system relies on them: which code page,
// terminator and buffer size each one uses. UTF-16 travels in a ByteBuffer as little-endian units.
// None reports an error: on failure the result is empty or holds what the converter produced, and
// invalid input becomes replacement characters.

#include "text/CodePageConverter.h"
#include "text/Text.h"

namespace velmora::text {

// GBK to UTF-8, best fit allowed.
Text gbkToUtf8(const Text& text);

// UTF-8 to GBK, best fit allowed: a character GBK lacks may become a look-alike.
Text utf8ToGbk(const Text& text);

// The text (up to its first zero byte) read in codePage, as UTF-16 units ending in a zero unit. The
// buffer is sized by the system code page's measure, so it can end in more than one zero unit.
ByteBuffer multiByteToUtf16(const Text& text, int codePage = kUtf8CodePage);

// The units up to the first zero unit (or the end) written in codePage, best fit allowed.
Text utf16ToMultiByte(const ByteBuffer& units, int codePage = kSystemCodePage);

// GBK to UTF-16 ending in a zero unit unless dropTerminator; the empty text gives an empty buffer.
ByteBuffer gbkToUtf16(const Text& text, bool dropTerminator = false);

// UTF-16 to GBK without best fit: a character GBK lacks becomes "?". A trailing odd byte is ignored and
// the result stops at the first zero unit.
Text utf16ToGbk(const ByteBuffer& units);

}  // namespace velmora::text
