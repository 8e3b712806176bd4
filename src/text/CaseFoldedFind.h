#pragma once

// Finding a marker regardless of the letter case of its ASCII letters, in time linear in the text and the
// marker. A letter that is the trail byte of one of the marker's double-byte characters (pairs read from
// the marker's first byte) is compared exactly: 0x81 0x41 and 0x81 0x61 are two different characters.

#include <cstddef>
#include <string_view>

namespace velmora::text {

// The first position at or after from at which needle occurs in haystack, ASCII letters compared
// regardless of case except the trail bytes just described; std::string_view::npos when there is none
// or from lies beyond the end. An empty needle is found at from.
std::size_t findIgnoringCase(std::string_view haystack, std::string_view needle, std::size_t from);

// The same with every byte compared exactly (memmem, which beats std::string_view::find on portal pages,
// where a marker's first byte such as '<' or '"' occurs every few bytes).
std::size_t findBytes(std::string_view haystack, std::string_view needle, std::size_t from);

}  // namespace velmora::text
