#pragma once

// A rule's steps applied to pages already fetched: the search answer's candidates, the title page's
// episode rows (layouts tried in order), a menu list's titles. No network here: the differential test,
// the fuzz targets and the benchmarks call these directly; the runner fetches and then calls them.

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "rules/Rule.h"
#include "text/Text.h"

namespace velmora::rules {

// How many values of a field the trace keeps.
inline constexpr std::size_t kTracedValues = 3;

// What one field found over all the scopes it ran on.
struct FieldTrace {
    std::string field{};      // "label", "section", ...
    std::string extractor{};  // as written
    std::size_t runs = 0;
    std::size_t count = 0;
    TextArray firstValues{};  // in the rule's encoding
    std::string reason{};     // the first run's reason for finding nothing, if any
};

struct LayoutTrace {
    std::string name{};
    bool matched = false;
    std::size_t rows = 0;
    std::vector<FieldTrace> fields{};
};

struct EpisodeRow {
    Text label{};
    Text address{};
    bool operator==(const EpisodeRow&) const = default;
};

// For test messages: "label -> address".
void PrintTo(const EpisodeRow& row, std::ostream* out);

struct EpisodeResult {
    std::vector<EpisodeRow> rows{};
    // The group (source) each row was listed under, row for row; empty texts for a layout without groups.
    std::vector<Text> groups{};
    int matchedLayout = -1;              // 0-based; -1: none matched
    std::vector<LayoutTrace> layouts{};  // the layouts tried, in order
};

// Whether the fields' findings are kept (the tester's trace) or only the results made.
enum class Tracing { Off, On };

// page in the rule's encoding; pageAddress resolves relative addresses of layouts with resolve = true.
// Without tracing the layouts' fields stay empty (their names and outcomes are still there).
EpisodeResult readEpisodes(const Rule& rule, const Text& page, const std::string& pageAddress,
                           Tracing tracing = Tracing::Off);

struct Candidate {
    Text title{};
    std::string link{};  // resolved against the answer's address
    std::string poster{};
};

struct ResultsResult {
    std::vector<Candidate> candidates{};
    std::vector<FieldTrace> fields{};
};

ResultsResult readResults(const Rule& rule, const Text& page, const std::string& pageAddress,
                          Tracing tracing = Tracing::Off);

struct MenuResult {
    TextArray titles{};
    FieldTrace field;
};

MenuResult readMenuList(const Rule& rule, const MenuList& list, const Text& page,
                        Tracing tracing = Tracing::Off);

}  // namespace velmora::rules
