#pragma once

// The ICU converters behind the code-page conversions, one set per thread.

#include <unicode/ucnv.h>

namespace velmora::text {

// This thread's converter for codePage (0 is GBK); null when ICU has none. Opening a converter costs far
// more than a short conversion, so each thread keeps the ones it used until it ends. A converter holds
// conversion state and must not be handed to another thread. Callers set the fallback mode they need.
UConverter* threadConverter(int codePage);

}  // namespace velmora::text
