/*
 * Leads from a charset name declared by a page to the decoder for its bytes, in two independent
 * steps. encodingForLabel folds the name to lower case and finds it in the label table by binary
 * search; decoderFor then picks a decoder for the encoding found. Neither step converts text or
 * keeps state: the result only describes which converter to open.
 */
#include "http/WebEncoding.h"

#include <algorithm>
#include <string>

#include "base/AsciiText.h"

namespace velmora::http {

namespace {

// Only the pointer is stored, so name must outlive the decoder. The calls below pass string
// literals, which last as long as the program.
WebDecoder icu(const char* name) {
    return {WebDecoder::Kind::icu, name};
}

}  // namespace

std::optional<WebEncoding> encodingForLabel(std::string_view label) {
    // The label is a view of the caller's text, so folding needs a copy. Nothing is trimmed: a
    // label with a space around it is looked up with that space.
    std::string folded(label);
    std::transform(folded.begin(), folded.end(), folded.begin(), base::asciiLower);
    // The binary search needs kCharsetLabels sorted by label in byte order and spelled in lower
    // case; an entry out of place can be missed.
    const auto* const at = std::lower_bound(
        kCharsetLabels.begin(), kCharsetLabels.end(), folded,
        [](const CharsetLabel& entry, const std::string& wanted) { return entry.label < wanted; });
    // lower_bound gives the first entry not less than the name, which for an unknown name is its
    // neighbour or the end. The end is tested first because it must not be dereferenced.
    if (at == kCharsetLabels.end() || at->label != folded) {
        return std::nullopt;
    }
    return at->encoding;
}

WebDecoder decoderFor(WebEncoding encoding) {
    using Kind = WebDecoder::Kind;
    switch (encoding) {
        case WebEncoding::utf8:
            // icuName stays null for this and the other kinds that are not icu, so kind has to be
            // tested before the name is used.
            return {Kind::utf8};
        case WebEncoding::ibm866:
            return icu("ibm866");
        case WebEncoding::iso8859_2:
            return icu("ISO-8859-2");
        case WebEncoding::iso8859_3:
            return icu("ISO-8859-3");
        case WebEncoding::iso8859_4:
            return icu("ISO-8859-4");
        case WebEncoding::iso8859_5:
            return icu("ISO-8859-5");
        case WebEncoding::iso8859_6:
            return icu("ISO-8859-6");
        case WebEncoding::iso8859_7:
            return icu("ISO-8859-7");
        case WebEncoding::iso8859_8:
        case WebEncoding::iso8859_8I:  // the same bytes; -i only says the text is in logical order
            return icu("ISO-8859-8");
        case WebEncoding::iso8859_10:
            return icu("ISO-8859-10");
        case WebEncoding::iso8859_13:
            return icu("ISO-8859-13");
        case WebEncoding::iso8859_14:
            return icu("ISO-8859-14");
        case WebEncoding::iso8859_15:
            return icu("ISO-8859-15");
        case WebEncoding::iso8859_16:
            return {Kind::iso8859_16};
        case WebEncoding::koi8R:
            return icu("KOI8-R");
        case WebEncoding::koi8U:
            return icu("KOI8-U");
        case WebEncoding::macintosh:
            return icu("macintosh");
        case WebEncoding::windows874:
            return icu("windows-874");
        case WebEncoding::windows1250:
            return icu("windows-1250");
        case WebEncoding::windows1251:
            return icu("windows-1251");
        // The Encoding Standard files "iso-8859-1" and "us-ascii" under this encoding, so there is
        // no case for Latin-1.
        case WebEncoding::windows1252:
            return icu("windows-1252");
        case WebEncoding::windows1253:
            return icu("windows-1253");
        case WebEncoding::windows1254:
            return icu("windows-1254");
        case WebEncoding::windows1255:
            return icu("windows-1255");
        case WebEncoding::windows1256:
            return icu("windows-1256");
        case WebEncoding::windows1257:
            return icu("windows-1257");
        case WebEncoding::windows1258:
            return icu("windows-1258");
        case WebEncoding::xMacCyrillic:
            return icu("x-mac-cyrillic");
        case WebEncoding::gbk:
            // Browsers decode these labels with their GB18030 decoder, Windows with code page 936; both
            // give the same characters for GBK's bytes, and code page 936 turns them back into the
            // same bytes.
            return icu("windows-936-2000");
        case WebEncoding::gb18030:
            return icu("gb18030");
        case WebEncoding::big5:
            return icu("Big5-HKSCS");  // browsers' Big5 carries the Hong Kong extensions
        case WebEncoding::eucJp:
            return icu("EUC-JP");
        case WebEncoding::iso2022Jp:
            return icu("ISO-2022-JP");
        case WebEncoding::shiftJis:
            return icu("windows-31j");
        case WebEncoding::eucKr:
            return icu("windows-949");  // EUC-KR with Windows' extensions, as browsers read it
        case WebEncoding::replacement:
            return {Kind::replacement};
        case WebEncoding::utf16be:
            return icu("UTF-16BE");
        // The Encoding Standard puts the bare label "utf-16" here too, so a name without a byte
        // order means little-endian.
        case WebEncoding::utf16le:
            return icu("UTF-16LE");
        case WebEncoding::xUserDefined:
            return {Kind::userDefined};
    }
    // Reached only by a value that is no enumerator; it yields a replacement character instead of
    // text decoded by a wrong guess.
    return {Kind::replacement};
}

}  // namespace velmora::http
