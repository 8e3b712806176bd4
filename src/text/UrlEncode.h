#pragma once

#include "text/Text.h"

namespace velmora::text {

// Percent-encodes every byte of text as "%XX" (upper-case hex), so the result is plain ASCII. With
// keepUnreserved, "-", ".", digits and ASCII letters pass unchanged; with asUtf8, the bytes encoded are
// the UTF-8 form of the GBK text rather than its own bytes. A space is always "%20", never "+".
Text urlEncode(const Text& text, bool keepUnreserved = false, bool asUtf8 = false);

}  // namespace velmora::text
