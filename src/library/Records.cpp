/*
 * Stateless checks on playback seconds; neither accepts NaN or infinity, but an ended episode is
 * finished whatever its numbers.
 */
#include "library/Records.h"

#include <cmath>

namespace velmora::library {

bool isFinished(double position, double duration, bool ended) {
    if (ended) {
        return true;
    }
    if (!std::isfinite(position) || !std::isfinite(duration) || duration <= 0) {
        return false;
    }
    // Of 1000 seconds, 950 is finished, 949 is not.
    return position >= duration * 0.95;
}

bool isSaneSeconds(double seconds) {
    return std::isfinite(seconds) && seconds <= kLongestEpisodeSeconds;
}

}  // namespace velmora::library
