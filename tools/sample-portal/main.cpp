// velmora-portal [--port N]: serves the sample portal on 127.0.0.1:N (default 28380) and the seven
// playback lines on N+1..N+7 until it is interrupted or terminated.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "sample-portal/Portal.h"
#include "sample-portal/TlsIdentityFiles.h"

namespace {

constexpr int kDefaultPort = 28380;

int usage() {
    std::fprintf(stderr, "usage: velmora-portal [--port N]   (N from 1 to %d, default %d)\n",
                 65535 - velmora::portal::kLineCount, kDefaultPort);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    long port = kDefaultPort;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--port" && i + 1 < argc) {
            char* end = nullptr;
            port = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || port < 1 || port > 65535 - velmora::portal::kLineCount) {
                return usage();
            }
        } else {
            return usage();
        }
    }

    // Block the stop signals before any server thread exists, so that only sigwait below sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    velmora::portal::PortalOptions options;
    options.port = static_cast<std::uint16_t>(port);
    options.firstLinePort = static_cast<std::uint16_t>(port + 1);
    options.lineZeroTls = velmora::portal::tlsIdentityFromEnvironment();
    velmora::portal::Portal portal(options);
    if (!portal.listening()) {
        // A fixed port can be held by another listener, or by an outgoing connection that the system
        // gave it as its local port; say which one so it can be freed or another --port chosen.
        std::fprintf(stderr, "velmora-portal: cannot listen on 127.0.0.1:%ld..%ld; busy or refused:", port,
                     port + velmora::portal::kLineCount);
        if (portal.host().ends_with(":0")) {
            std::fprintf(stderr, " %ld", port);
        }
        for (int line = 0; line < velmora::portal::kLineCount; ++line) {
            if (!portal.lineServed(line) && (line != 0 || options.lineZeroTls)) {
                std::fprintf(stderr, " %ld", port + 1 + line);
            }
        }
        std::fprintf(stderr, "\n");
        return 1;
    }

    std::printf("portal  %s\n", portal.baseUrl().c_str());
    for (int line = 0; line < velmora::portal::kLineCount; ++line) {
        if (portal.lineServed(line)) {
            std::printf("line %d  %s://%s\n", line, line == 0 ? "https" : "http",
                        portal.lineHost(line).c_str());
        } else {
            std::printf(
                "line %d  not served (set VELMORA_PORTAL_CERT and VELMORA_PORTAL_KEY, see "
                "scripts/make-cert.sh)\n",
                line);
        }
    }
    std::fflush(stdout);

    int signal = 0;
    sigwait(&stopSignals, &signal);
    portal.stop();
    return 0;
}
