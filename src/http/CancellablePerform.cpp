#include "http/CancellablePerform.h"

#include <memory>

#include "http/CurlLibrary.h"

namespace velmora::http {

namespace {

struct MultiDeleter {
    void operator()(CURLM* multi) const { curl().multi_cleanup(multi); }
};

// How long one poll may sleep when nothing happens; curl's own time-outs still rule the transfer.
constexpr int kPollMs = 1000;

CURLcode runUntilDoneOrCancelled(CURLM* multi, const CancelToken& cancel) {
    for (;;) {
        int running = 0;
        if (curl().multi_perform(multi, &running) != CURLM_OK) {
            return CURLE_FAILED_INIT;
        }
        int queued = 0;
        while (CURLMsg* msg = curl().multi_info_read(multi, &queued)) {
            if (msg->msg == CURLMSG_DONE) {
                return msg->data.result;
            }
        }
        if (cancel.cancelled()) {
            return CURLE_ABORTED_BY_CALLBACK;
        }
        if (curl().multi_poll(multi, nullptr, 0, kPollMs, nullptr) != CURLM_OK) {
            return CURLE_FAILED_INIT;
        }
    }
}

}  // namespace

CURLcode performCancellable(CURL* easy, CancelToken* cancel) {
    if (cancel == nullptr) {
        return curl().easy_perform(easy);
    }
    const std::unique_ptr<CURLM, MultiDeleter> multi(curl().multi_init());
    if (!multi) {
        return CURLE_OUT_OF_MEMORY;
    }
    CURLM* woken = multi.get();
    const std::uint64_t subscription = cancel->subscribe([woken] { curl().multi_wakeup(woken); });
    if (subscription == 0) {
        return CURLE_ABORTED_BY_CALLBACK;  // shutting down: never touch the network
    }
    CURLcode result = CURLE_FAILED_INIT;
    if (curl().multi_add_handle(multi.get(), easy) == CURLM_OK) {
        result = runUntilDoneOrCancelled(multi.get(), *cancel);
        curl().multi_remove_handle(multi.get(), easy);
    }
    // After this the waker never runs again, so the multi handle may go.
    cancel->unsubscribe(subscription);
    return result;
}

}  // namespace velmora::http
