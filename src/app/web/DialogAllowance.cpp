/*
 * Counts dialogs in fixed spans, each starting at a dialog.
 */
#include "app/web/DialogAllowance.h"

namespace velmora::app {

bool DialogAllowance::take(Clock::time_point now) {
    if (revoked_) {
        return false;
    }
    // After dialogs at 0, 4 and 9 s, one at 9.5 s revokes; one at 10 s starts a new span.
    if (inSpan_ == 0 || now - spanStart_ >= kSpan) {
        spanStart_ = now;
        inSpan_ = 0;
    }
    if (++inSpan_ > kBurst || shown_ >= kTotal) {
        revoked_ = true;
        return false;
    }
    ++shown_;
    return true;
}

void DialogAllowance::restore() {
    inSpan_ = 0;
    shown_ = 0;
    revoked_ = false;
}

}  // namespace velmora::app
