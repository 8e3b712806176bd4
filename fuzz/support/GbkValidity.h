#pragma once

// What counts as valid GBK for the fuzz invariants, decided by ICU's Windows 936 table with fallbacks
// off, independently of the converter code under test.

#include <string>
#include <string_view>
#include <vector>

namespace velmora::fuzz {

// True when every byte sequence of text is a character of the table (no illegal or unassigned one).
bool isStrictGbk(std::string_view text);

// Every character whose GBK bytes decode to one code point that encodes back to the same bytes:
// ASCII 0x01-0x7F, the euro sign 0x80 and the assigned double-byte codes. Built once.
const std::vector<std::string>& roundTripGbkCharacters();

}  // namespace velmora::fuzz
