#pragma once

// The built-in portal's compiled scrapers run to completion on one page, on the calling thread: the
// page-worker chain (each later layout's worker run in turn instead of on a thread of its own) and the
// roller-menu loader. What the differential test, the fuzz target and the benchmark hold rule 0 to.

#include <utility>
#include <vector>

#include "support/RecordingSinks.h"
#include "text/Text.h"

namespace velmora::testing {

struct ChainOutcome {
    std::vector<Row> rows;
    int fetches = 0;     // one per worker the chain ran
    bool ended = false;  // the chain went idle within its 20 s
};

// page is what the fetch of the title address returns (GBK).
ChainOutcome runCompiledChain(const Text& page);

// The two menu groups from the two list pages (GBK).
std::pair<std::vector<Text>, std::vector<Text>> runCompiledMenu(const Text& tvSeriesPage,
                                                                const Text& animePage);

}  // namespace velmora::testing
