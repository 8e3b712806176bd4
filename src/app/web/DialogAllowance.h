#pragma once

// Whether a document may raise another dialog. A document that raises dialogs back to back loses the
// right to raise more: at most kBurst dialogs within kSpan; the next one within the span takes the
// right away. However slowly it raises them, a document shows at most kTotal in all. Both hold until
// restore(), which the view calls when a new document has been committed.

#include <chrono>

namespace velmora::app {

class DialogAllowance {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int kBurst = 3;
    static constexpr std::chrono::seconds kSpan{10};
    static constexpr int kTotal = 10;

    // Counts a dialog the document wants to raise at now; false when it may not raise it.
    bool take(Clock::time_point now);
    bool revoked() const { return revoked_; }
    void restore();

private:
    Clock::time_point spanStart_{};
    int inSpan_ = 0;
    int shown_ = 0;
    bool revoked_ = false;
};

}  // namespace velmora::app
