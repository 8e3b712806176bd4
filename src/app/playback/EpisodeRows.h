#pragma once

#include <QString>
#include <cstdint>

#include "library/Records.h"
#include "text/Text.h"

namespace velmora::app {

// The episode list as playback sees it: the rows of the current search and the title they belong to.
// The window's list implements it; playback never reaches the widget itself.
class EpisodeRows {
public:
    virtual ~EpisodeRows() = default;

    virtual int rowCount() const = 0;
    // The row's two columns: its label (第 N 集) and its address on a line.
    virtual QString label(int row) const = 0;
    virtual QString address(int row) const = 0;
    // The row the user selected, -1 for none.
    virtual int selectedRow() const = 0;
    // Selects and shows row, as a click would (an automatic move to the next episode).
    virtual void select(int row) = 0;
    // The title the rows were searched for (GBK) and the search they came from; a later search makes
    // an earlier attempt another title's.
    virtual Text title() const = 0;
    virtual std::uint64_t search() const = 0;
    // The id of the portal the rows came from, kept with what is recorded of them.
    virtual std::string portal() const { return library::kBuiltinPortal; }
};

}  // namespace velmora::app
