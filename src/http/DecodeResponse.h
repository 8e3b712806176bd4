#pragma once

// A response body as GBK text: taken as GBK, unless a meta element near the start of the page declares
// another character set, in which case the whole body is decoded from that set and converted to GBK.

#include "http/RegexMatcher.h"
#include "text/Text.h"

namespace velmora::http {

// The declaration is looked for in the first 1024 bytes (before any zero byte) with the pattern
// "<meta.+?charset=[^\w]?([-\w]+)". "gbk" and "gb2312" exactly as written mean the bytes are GBK already;
// a label of the Encoding Standard is decoded as browsers decode it (WebEncoding.h), any other name by
// ICU, and a name ICU does not know leaves the bytes as they are. The Content-Type header is not
// consulted. The result ends at its first zero byte. matcher is the caller's (its last
// match is replaced).
Text decodeResponseText(const ByteBuffer& body, RegexMatcher& matcher);

// The same for a body held in a byte string; when no conversion is needed its storage becomes the result,
// which spares a copy of the page.
Text decodeResponseText(Text&& body, RegexMatcher& matcher);

}  // namespace velmora::http
