#pragma once

// Exec to the X server mapping a program's first window, seen from outside the program: the root
// window's MapNotify for a new top-level. It needs nothing of the program (no probe linked in), so it
// measures the executable as it ships.

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

extern char** environ;

namespace velmora::bench {

class MapWatch {
public:
    MapWatch() : connection_(xcb_connect(nullptr, nullptr)) {
        if (!ok()) {
            return;
        }
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, screen->root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(connection_);
    }
    ~MapWatch() { xcb_disconnect(connection_); }
    MapWatch(const MapWatch&) = delete;
    MapWatch& operator=(const MapWatch&) = delete;

    bool ok() const { return xcb_connection_has_error(connection_) == 0; }

    // Starts program (no arguments, this environment), waits for the first top-level window mapped after
    // that, and kills the program. Milliseconds from the start; -1 when nothing was mapped within limit.
    double mappedMs(const std::string& program, std::chrono::milliseconds limit) {
        while (xcb_generic_event_t* stale = xcb_poll_for_event(connection_)) {
            free(stale);  // NOLINT(*-no-malloc): xcb's events are malloc'ed
        }
        const auto start = std::chrono::steady_clock::now();
        pid_t pid = 0;
        char* args[] = {const_cast<char*>(program.c_str()), nullptr};
        if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, args, environ) != 0) {
            return -1;
        }
        double mapped = -1;
        pollfd watched{.fd = xcb_get_file_descriptor(connection_), .events = POLLIN, .revents = 0};
        while (mapped < 0) {
            const auto waited = std::chrono::steady_clock::now() - start;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(limit - waited).count();
            if (left <= 0 || poll(&watched, 1, static_cast<int>(left)) <= 0) {
                break;
            }
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
                if (mapped < 0 && (event->response_type & 0x7f) == XCB_MAP_NOTIFY) {
                    mapped =
                        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                            .count();
                }
                free(event);  // NOLINT(*-no-malloc)
            }
            if (xcb_connection_has_error(connection_) != 0) {
                break;
            }
        }
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return mapped;
    }

private:
    xcb_connection_t* connection_;
};

}  // namespace velmora::bench
