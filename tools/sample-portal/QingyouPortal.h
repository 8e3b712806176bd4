#pragma once

// The second sample portal, 青柚影视, on a loopback port of its own: a present-day site beside the first
// portal's layout. Used in-process by tests and by the velmora-portal program.
//   /                                  every title as a grid of cards
//   /search?wd=KEYWORD                 the results grid, several cards per keyword ('+' is a space)
//   /detail/ID.html                    the title page: one panel of episodes per source
//   /play/ID/SOURCE/PART.html          an episode's page (what a playback line is given)
//   /static/poster/ID.png              the posters
//   /api/search?wd=KEYWORD             the search as JSON
//   /api/detail?id=ID                  the title with its sources and episodes as JSON
// Its episodes play through the first portal's playback lines: a line's prefix plus an episode address.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "loopback/LoopbackServer.h"
#include "sample-portal/EpisodeGrowth.h"
#include "sample-portal/QingyouCatalogue.h"

namespace velmora::portal {

struct QingyouOptions {
    // The portal's port; 0 picks a free one.
    std::uint16_t port = 0;
    // With a growth, 雪原追光 gains its episodes on every source; without one it stays as catalogued.
    std::shared_ptr<const EpisodeGrowth> growth{};
};

class QingyouPortal {
public:
    explicit QingyouPortal(QingyouOptions options = {});
    ~QingyouPortal();
    QingyouPortal(const QingyouPortal&) = delete;
    QingyouPortal& operator=(const QingyouPortal&) = delete;

    bool listening() const;
    // "127.0.0.1:PORT" and "http://127.0.0.1:PORT".
    std::string host() const;
    std::string baseUrl() const;
    // Requests received for a path (the target before '?').
    std::size_t requestCount(std::string_view path) const;
    // The catalogue as served now, the growth's episodes included.
    std::vector<QingyouTitle> titles() const;

    void stop();

private:
    void serve(const loopback::Request& request, loopback::Connection& connection);

    std::atomic<std::uint16_t> port_{0};
    std::shared_ptr<const EpisodeGrowth> growth_;
    std::map<std::string, std::string, std::less<>> posters_;  // id -> PNG bytes
    mutable std::mutex countMutex_;
    std::map<std::string, std::size_t, std::less<>> pathCounts_;
    std::unique_ptr<loopback::LoopbackServer> server_;
};

}  // namespace velmora::portal
