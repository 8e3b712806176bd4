#pragma once

// Where the workers put what they find. Workers run on their own threads and never touch a widget:
// the app's implementations post each call to the UI thread, in order, and must not block on it (the UI
// thread may be waiting in the shut-down for the worker that is calling).

#include "text/Text.h"

namespace velmora::scrape {

// The episode list: rows of two cells, column 0 the label and column 1 the page address.
class EpisodeSink {
public:
    virtual ~EpisodeSink() = default;
    // Appends one row and sets its two cells. One call per row, so that a row never shows half-filled
    // and rows of one worker keep their order across the hand-off to the UI thread.
    virtual void appendRow(const Text& label, const Text& address) = 0;
};

// The roller menu: items added to a 0-based group.
class MenuSink {
public:
    virtual ~MenuSink() = default;
    virtual void addItem(const Text& text, int group) = 0;
};

// The poster box: the downloaded image file, bytes exactly as they came (empty after a failed download).
// Called on the UI thread.
class PosterSink {
public:
    virtual ~PosterSink() = default;
    virtual void showPoster(const ByteBuffer& image) = 0;
};

}  // namespace velmora::scrape
