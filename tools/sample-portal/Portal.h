#pragma once

// The sample portal: search page, title pages, list pages and posters on one loopback port, and the
// seven playback-line services on seven more. Used in-process by tests and benchmarks and by the
// velmora-portal program.

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "loopback/LoopbackServer.h"
#include "sample-portal/Catalogue.h"
#include "sample-portal/EpisodeGrowth.h"
#include "sample-portal/RefusingPort.h"

namespace velmora::portal {

inline constexpr int kLineCount = 7;
// The line whose page frames its player from another origin (the portal's port), as real services do.
inline constexpr int kFramedLine = 6;
// Where the portal serves that framed player: "?url=" and the episode address.
inline constexpr std::string_view kEmbeddedPlayerPath = "/embed/player.html";

// What a playback line does: plays as a working service does, is down (refuses connections), answers
// every request with 502 Bad Gateway, or plays videos that end after kShortVideoSeconds.
enum class LineBehaviour { Plays, Down, BadGateway, ShortVideo };
// How long the ShortVideo line's episodes last, in seconds.
inline constexpr int kShortVideoSeconds = 6;
// What velmora-portal (and so scripts/run.sh) serves: line 3 down, line 4 answers 502, line 5's videos
// end after kShortVideoSeconds.
inline constexpr std::array<LineBehaviour, kLineCount> kDemoLineBehaviours = {
    LineBehaviour::Plays,      LineBehaviour::Plays,      LineBehaviour::Plays, LineBehaviour::Down,
    LineBehaviour::BadGateway, LineBehaviour::ShortVideo, LineBehaviour::Plays,
};

struct PortalOptions {
    // The portal's port; 0 picks a free one.
    std::uint16_t port = 0;
    // Line i listens on firstLinePort + i; 0 puts every line on a free port of its own.
    std::uint16_t firstLinePort = 0;
    // Line 0 speaks HTTPS; without an identity it is not served.
    std::optional<loopback::TlsIdentity> lineZeroTls{};
    // Line i behaves as lineBehaviours[i]; every line plays unless told otherwise. A Down line holds its
    // port without an identity too.
    std::array<LineBehaviour, kLineCount> lineBehaviours{};
    // With a growth, the growing title lists the catalogue's episodes plus the ones added so far;
    // without one (the default) every title stays as the catalogue has it.
    std::shared_ptr<const EpisodeGrowth> growth{};
};

class Portal {
public:
    explicit Portal(PortalOptions options = {});
    ~Portal();
    Portal(const Portal&) = delete;
    Portal& operator=(const Portal&) = delete;

    // The portal and every line it was asked to serve are listening, and every Down line holds its port.
    bool listening() const;
    // "127.0.0.1:PORT" of the portal.
    std::string host() const;
    // "http://127.0.0.1:PORT" of the portal.
    std::string baseUrl() const;
    // "127.0.0.1:PORT" of line 0..6, a Down line's included (a client can be pointed at it and be
    // refused); empty for a line that is not served.
    std::string lineHost(int line) const;
    // The line answers requests: false for a Down line.
    bool lineServed(int line) const;

    // Requests the portal received for a path (the target before '?'), and requests line i received.
    std::size_t requestCount(std::string_view path) const;
    std::size_t lineRequestCount(int line) const;
    // Of those, the requests for the line's player page (its path): no media, no icon.
    std::size_t linePageRequestCount(int line) const;

    // Stops every listener and joins their threads. Called by the destructor.
    void stop();

private:
    void servePortal(const loopback::Request& request, loopback::Connection& connection);
    void serveLine(int line, const loopback::Request& request, loopback::Connection& connection);
    std::string selfHost() const;
    // The title as served now: the catalogue's, or a copy with the growth's episodes added.
    const CatalogueTitle* served(const CatalogueTitle* title, CatalogueTitle& grown) const;

    std::atomic<std::uint16_t> port_{0};
    mutable std::mutex countMutex_;
    std::map<std::string, std::size_t, std::less<>> pathCounts_;
    std::array<std::size_t, kLineCount> lineCounts_{};
    std::array<std::size_t, kLineCount> linePageCounts_{};
    std::map<std::string, std::string, std::less<>> posters_;  // id -> PNG bytes
    std::unique_ptr<loopback::LoopbackServer> server_;
    std::array<LineBehaviour, kLineCount> behaviours_{};
    std::shared_ptr<const EpisodeGrowth> growth_;
    std::string shortWav_;  // the ShortVideo line's media
    std::array<std::unique_ptr<loopback::LoopbackServer>, kLineCount> lines_;
    std::array<std::unique_ptr<RefusingPort>, kLineCount> downLines_;
};

}  // namespace velmora::portal
