// velmora-portal [--port N] [--all-lines-play]: serves the sample portal on 127.0.0.1:N (default 28380)
// and the seven playback lines on N+1..N+7 until it is interrupted or terminated. Line 3 is down, line 4
// answers 502 and line 5's videos end after a few seconds, so that failing over and moving on to the
// next episode can be tried; --all-lines-play serves every line as a working one.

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
    std::fprintf(stderr,
                 "usage: velmora-portal [--port N] [--all-lines-play]   (N from 1 to %d, default %d)\n"
                 "  line 3 refuses connections, line 4 answers 502 Bad Gateway and line 5's videos end\n"
                 "  after %d s; --all-lines-play serves every line playing\n",
                 65535 - velmora::portal::kLineCount, kDefaultPort, velmora::portal::kShortVideoSeconds);
    return 2;
}

// What the start-up listing says after a line's address; empty for a line that plays.
std::string behaviourNote(velmora::portal::LineBehaviour behaviour) {
    using velmora::portal::LineBehaviour;
    switch (behaviour) {
        case LineBehaviour::Down:
            return "  (down: refuses connections)";
        case LineBehaviour::BadGateway:
            return "  (answers 502 Bad Gateway)";
        case LineBehaviour::ShortVideo:
            return "  (videos end after " + std::to_string(velmora::portal::kShortVideoSeconds) + " s)";
        case LineBehaviour::Plays:
            break;
    }
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    long port = kDefaultPort;
    bool allLinesPlay = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--all-lines-play") {
            allLinesPlay = true;
        } else if (arg == "--port" && i + 1 < argc) {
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
    if (!allLinesPlay) {
        options.lineBehaviours = velmora::portal::kDemoLineBehaviours;
    }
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
            // A down line holds its port too; line 0 is left out only when it is not asked for.
            const bool down = options.lineBehaviours[static_cast<std::size_t>(line)] ==
                              velmora::portal::LineBehaviour::Down;
            if (portal.lineHost(line).empty() && (line != 0 || options.lineZeroTls || down)) {
                std::fprintf(stderr, " %ld", port + 1 + line);
            }
        }
        std::fprintf(stderr, "\n");
        return 1;
    }

    std::printf("portal  %s\n", portal.baseUrl().c_str());
    for (int line = 0; line < velmora::portal::kLineCount; ++line) {
        if (const std::string host = portal.lineHost(line); !host.empty()) {
            std::printf("line %d  %s://%s%s\n", line, line == 0 ? "https" : "http", host.c_str(),
                        behaviourNote(options.lineBehaviours[static_cast<std::size_t>(line)]).c_str());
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
