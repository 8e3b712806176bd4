#pragma once

// Invariant checks inside fuzz targets. A broken invariant is a finding like a crash: it prints what
// broke and aborts, so libFuzzer keeps the input as a crash artifact.

#include <string>
#include <string_view>

namespace velmora::fuzz {

// Aborts with what and detail on stderr when ok is false.
void check(bool ok, std::string_view what, std::string_view detail = {});

// A printable form of bytes for the report: printable ASCII as is, everything else as \xNN.
std::string escaped(std::string_view bytes);

}  // namespace velmora::fuzz
