// velmora-portal [--port N] [--all-lines-play] [--new-episode-every S]: serves the sample portal on
// 127.0.0.1:N (default 28380), the seven playback lines on N+1..N+7 and the second sample portal
// (青柚影视) on N+8 until it is interrupted or terminated. Line 3 is down, line 4 answers 502 and line 5's
// videos end after a few seconds, so that failing over and moving on to the next episode can be tried;
// --all-lines-play serves every line as a working one. 雪原追光 gains an episode on both portals every S
// seconds (default 120; 0: never by itself) and at each SIGUSR1, so that a new episode can be noticed.

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "sample-portal/Catalogue.h"
#include "sample-portal/EpisodeGrowth.h"
#include "sample-portal/Portal.h"
#include "sample-portal/QingyouPortal.h"
#include "sample-portal/TlsIdentityFiles.h"

namespace {

constexpr int kDefaultPort = 28380;
// The second portal's port after the first's: past the seven lines.
constexpr int kSecondPortalOffset = velmora::portal::kLineCount + 1;
constexpr long kDefaultEpisodeSeconds = 120;
// A day: longer is surely a typing mistake.
constexpr long kMaxEpisodeSeconds = 86400;

int usage() {
    std::fprintf(
        stderr,
        "usage: velmora-portal [--port N] [--all-lines-play] [--new-episode-every S]\n"
        "  the portal on N (1 to %d, default %d), its lines on N+1..N+%d, the second portal on N+%d\n"
        "  line 3 refuses connections, line 4 answers 502 Bad Gateway and line 5's videos end\n"
        "  after %d s; --all-lines-play serves every line playing\n"
        "  雪原追光 gains an episode every S seconds (0 to %ld, default %ld; 0: never by itself)\n"
        "  and at each SIGUSR1\n",
        65535 - kSecondPortalOffset, kDefaultPort, velmora::portal::kLineCount, kSecondPortalOffset,
        velmora::portal::kShortVideoSeconds, kMaxEpisodeSeconds, kDefaultEpisodeSeconds);
    return 2;
}

// A whole decimal number in [low, high] from text; false otherwise.
bool parseNumber(const char* text, long low, long high, long& value) {
    char* end = nullptr;
    value = std::strtol(text, &end, 10);
    return end != text && *end == '\0' && value >= low && value <= high;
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
    long episodeSeconds = kDefaultEpisodeSeconds;
    bool allLinesPlay = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--all-lines-play") {
            allLinesPlay = true;
        } else if (arg == "--port" && i + 1 < argc) {
            if (!parseNumber(argv[++i], 1, 65535 - kSecondPortalOffset, port)) {
                return usage();
            }
        } else if (arg == "--new-episode-every" && i + 1 < argc) {
            if (!parseNumber(argv[++i], 0, kMaxEpisodeSeconds, episodeSeconds)) {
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
    sigaddset(&stopSignals, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    const velmora::portal::CatalogueTitle* growing =
        velmora::portal::findTitleById(velmora::portal::kGrowingTitleId);
    const int catalogued = growing != nullptr ? growing->parts : 0;
    const std::string growingName = growing != nullptr ? growing->name : std::string();
    auto growth = std::make_shared<velmora::portal::EpisodeGrowth>(
        std::chrono::seconds(episodeSeconds), [catalogued, growingName](int added) {
            std::printf("new episode  %s 第%d集\n", growingName.c_str(), catalogued + added);
            std::fflush(stdout);
        });

    velmora::portal::PortalOptions options;
    options.port = static_cast<std::uint16_t>(port);
    options.firstLinePort = static_cast<std::uint16_t>(port + 1);
    options.lineZeroTls = velmora::portal::tlsIdentityFromEnvironment();
    if (!allLinesPlay) {
        options.lineBehaviours = velmora::portal::kDemoLineBehaviours;
    }
    options.growth = growth;
    velmora::portal::Portal portal(options);
    velmora::portal::QingyouPortal second(
        {.port = static_cast<std::uint16_t>(port + kSecondPortalOffset), .growth = growth});
    if (!portal.listening() || !second.listening()) {
        // A fixed port can be held by another listener, or by an outgoing connection that the system
        // gave it as its local port; say which one so it can be freed or another --port chosen.
        std::fprintf(stderr, "velmora-portal: cannot listen on 127.0.0.1:%ld..%ld; busy or refused:", port,
                     port + kSecondPortalOffset);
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
        if (!second.listening()) {
            std::fprintf(stderr, " %ld", port + kSecondPortalOffset);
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
    std::printf("portal2 %s  (青柚影视; JSON at /api/search?wd= and /api/detail?id=)\n",
                second.baseUrl().c_str());
    std::fflush(stdout);

    int signal = 0;
    while (sigwait(&stopSignals, &signal) == 0 && signal == SIGUSR1) {
        growth->add();
    }
    growth->stop();
    second.stop();
    portal.stop();
    return 0;
}
