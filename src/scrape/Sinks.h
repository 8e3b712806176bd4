#pragma once

// Where the workers put what they find. The thread contract of every sink, stated here once:
// - Every call comes from a worker thread (a page worker, the worker that downloads a search's poster,
//   the roller-menu loader), through WorkerContext, which makes the calls under one lock: they never
//   overlap, they keep each worker's order, and none comes once WorkerContext::shutDown has returned.
// - A sink never touches a widget on the calling thread: the app's sinks post each call to the UI thread
//   in the order it came, and must not block on it (the UI thread may be waiting in the shut-down for
//   the worker that is calling).
// - A sink may be destroyed on a worker thread: a worker that outlives the shut-down holds the last
//   reference to the context that holds the sinks.

#include <cstddef>
#include <cstdint>

#include "text/Text.h"

namespace velmora::scrape {

// Numbers a search, from 1; a later search has a larger number. 0 stands for work that belongs to no
// search (a tool starting the page workers by itself).
using SearchId = std::uint64_t;

// How the page-worker chain of a search ended: the rows its last worker added, and when it added none
// the numbered failure text of the last page request that failed (empty when every request got a page).
struct SearchEnd {
    SearchId search = 0;
    std::size_t rows = 0;
    Text failure{};
};

// The episode list: rows of two cells, column 0 the label and column 1 the page address.
class EpisodeSink {
public:
    virtual ~EpisodeSink() = default;
    // Appends one row and sets its two cells. One call per row, so that a row never shows half-filled
    // and rows of one worker keep their order across the hand-off to the UI thread.
    virtual void appendRow(const Text& label, const Text& address) = 0;
    // A row of one search's chain. A list that shows one search at a time drops the rows of any other;
    // by default every row is kept.
    virtual void appendSearchRow(SearchId /*search*/, const Text& label, const Text& address) {
        appendRow(label, address);
    }
    // The chain of a search has ended (its last row, if any, was passed before). Ignored by default.
    virtual void searchEnded(const SearchEnd& /*end*/) {}
};

// The roller menu: items added to a 0-based group.
class MenuSink {
public:
    virtual ~MenuSink() = default;
    virtual void addItem(const Text& text, int group) = 0;
};

// The poster box: the downloaded image file, bytes exactly as they came (empty after a failed download).
class PosterSink {
public:
    virtual ~PosterSink() = default;
    virtual void showPoster(const ByteBuffer& image) = 0;
    // The poster of one search, called on the worker thread that downloaded it, before that search's
    // chain starts. A box that shows one search at a time shows it only while the search is current;
    // by default it is shown.
    virtual void showSearchPoster(SearchId /*search*/, const ByteBuffer& image) { showPoster(image); }
};

}  // namespace velmora::scrape
