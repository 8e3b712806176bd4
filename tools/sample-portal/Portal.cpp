#include "sample-portal/Portal.h"

#include <thread>
#include <utility>
#include <vector>

#include "sample-portal/Catalogue.h"
#include "sample-portal/EpisodeMedia.h"
#include "sample-portal/PlaybackLineRoutes.h"
#include "sample-portal/PngImage.h"
#include "sample-portal/PortalPages.h"
#include "sample-portal/RequestPath.h"
#include "text/CodePage.h"
#include "text/UrlEncode.h"

namespace velmora::portal {

namespace {

// Every status but 200 and 502 gets "Not Found", so a page with a new status needs a case here.
// The 206 and 416 answers take their reason from rangedResponse instead.
std::string_view reasonFor(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 502:
            return "Bad Gateway";
        default:
            return "Not Found";
    }
}

// The charset is only a label: the body must already be in that encoding.
loopback::Response page(std::string body, std::string_view charset = "utf-8", int status = 200) {
    loopback::Response response;
    response.status = status;
    response.reason = reasonFor(status);
    response.headers.emplace_back("Content-Type", "text/html; charset=" + std::string(charset));
    response.body = std::move(body);
    return response;
}

// Changes text only on a match, so calls can be chained with && to eat one piece after another.
bool consumePrefix(std::string_view& text, std::string_view prefix) {
    if (text.substr(0, prefix.size()) != prefix) {
        return false;
    }
    text.remove_prefix(prefix.size());
    return true;
}

}  // namespace

Portal::Portal(PortalOptions options)
    : behaviours_(options.lineBehaviours),
      growth_(std::move(options.growth)),
      shortWav_(makeEpisodeWav(kShortVideoSeconds)) {
    for (const CatalogueTitle& title : catalogue()) {
        posters_.emplace(title.id, posterPng(title.id));
    }
    port_ = options.port;
    server_ = std::make_unique<loopback::LoopbackServer>(
        [this](const loopback::Request& request, loopback::Connection& connection) {
            servePortal(request, connection);
        },
        options.port);
    port_ = server_->port();
    for (int line = 0; line < kLineCount; ++line) {
        const LineRoute& route = kLineRoutes[static_cast<std::size_t>(line)];
        const auto port =
            static_cast<std::uint16_t>(options.firstLinePort == 0 ? 0 : options.firstLinePort + line);
        if (behaviours_[static_cast<std::size_t>(line)] == LineBehaviour::Down) {
            downLines_[static_cast<std::size_t>(line)] = std::make_unique<RefusingPort>(port);
            continue;
        }
        if (route.https && !options.lineZeroTls) {
            continue;
        }
        lines_[static_cast<std::size_t>(line)] = std::make_unique<loopback::LoopbackServer>(
            [this, line](const loopback::Request& request, loopback::Connection& connection) {
                serveLine(line, request, connection);
            },
            port, route.https ? &*options.lineZeroTls : nullptr);
    }
}

Portal::~Portal() {
    // Handlers use the counters, posters and media of this object, so their threads must end
    // before those members are destroyed.
    stop();
}

void Portal::stop() {
    // Each listener takes up to one poll interval to notice; stopping them side by side keeps that one
    // interval for all eight.
    std::vector<std::thread> stopping;
    for (auto& line : lines_) {
        if (line) {
            // The reference is to an element of lines_, not to a local, and the thread is joined
            // before stop returns.
            stopping.emplace_back([&line] { line->stop(); });
        }
    }
    if (server_) {
        server_->stop();
    }
    // Leaving this out would end the program, since destroying a joinable std::thread calls
    // std::terminate.
    for (auto& thread : stopping) {
        thread.join();
    }
    for (auto& down : downLines_) {
        if (down) {
            down->release();
        }
    }
}

bool Portal::listening() const {
    if (!server_->listening()) {
        return false;
    }
    for (const auto& line : lines_) {
        // A null slot is passed over: the line is either Down, and checked below, or was not to be
        // served.
        if (line && !line->listening()) {
            return false;
        }
    }
    for (const auto& down : downLines_) {
        if (down && !down->bound()) {
            return false;
        }
    }
    return true;
}

std::string Portal::host() const {
    return selfHost();
}

std::string Portal::baseUrl() const {
    return "http://" + selfHost();
}

const CatalogueTitle* Portal::served(const CatalogueTitle* title, CatalogueTitle& grown) const {
    if (title == nullptr || !growth_ || title->id != kGrowingTitleId) {
        return title;
    }
    grown = *title;
    grown.parts += growth_->added();
    return &grown;
}

std::string Portal::selfHost() const {
    // The port is atomic because handler threads may build pages while the constructor is still
    // storing the final number.
    return "127.0.0.1:" + std::to_string(port_.load());
}

bool Portal::lineServed(int line) const {
    // The range is checked before the array is indexed, so any int may be passed.
    return line >= 0 && line < kLineCount && lines_[static_cast<std::size_t>(line)] &&
           lines_[static_cast<std::size_t>(line)]->listening();
}

std::string Portal::lineHost(int line) const {
    if (line >= 0 && line < kLineCount) {
        // Asked first because lineServed is false for a Down line. One whose port is not bound
        // falls through to the empty result.
        if (const auto& down = downLines_[static_cast<std::size_t>(line)]; down && down->bound()) {
            return "127.0.0.1:" + std::to_string(down->port());
        }
    }
    if (!lineServed(line)) {
        return {};
    }
    return "127.0.0.1:" + std::to_string(lines_[static_cast<std::size_t>(line)]->port());
}

std::size_t Portal::requestCount(std::string_view path) const {
    std::lock_guard lock(countMutex_);
    // The map's transparent comparison lets a string_view be looked up without a copy, and a path
    // that was not requested gives 0 without adding an entry.
    const auto it = pathCounts_.find(path);
    return it == pathCounts_.end() ? 0 : it->second;
}

std::size_t Portal::linePageRequestCount(int line) const {
    if (line < 0 || line >= kLineCount) {
        return 0;
    }
    std::lock_guard lock(countMutex_);
    return linePageCounts_[static_cast<std::size_t>(line)];
}

std::size_t Portal::lineRequestCount(int line) const {
    if (line < 0 || line >= kLineCount) {
        return 0;
    }
    std::lock_guard lock(countMutex_);
    return lineCounts_[static_cast<std::size_t>(line)];
}

void Portal::servePortal(const loopback::Request& request, loopback::Connection& connection) {
    {
        std::lock_guard lock(countMutex_);
        ++pathCounts_[request.path];
    }
    const std::string_view path = request.path;
    std::string_view middle;
    CatalogueTitle grown{};
    if (path == "/") {
        connection.respond(page(homePage()));
        return;
    }
    if (path == "/index.php") {
        const std::string keyword = request.queryValue("kw");
        connection.respond(page(searchPage(served(findTitleByName(keyword), grown), keyword)));
        return;
    }
    if (path == "/dianshi/list.php") {
        connection.respond(page(listPage(Group::TvSeries)));
        return;
    }
    if (path == "/dongman/list") {
        connection.respond(page(listPage(Group::Anime)));
        return;
    }
    if (path == kEpisodeMediaPath) {
        connection.respond(rangedResponse(request, episodeWav(), "audio/wav"));
        return;
    }
    if (path == kShortEpisodeMediaPath) {
        connection.respond(rangedResponse(request, shortWav_, "audio/wav"));
        return;
    }
    if (path == kEmbeddedPlayerPath) {
        const bool shortVideo = request.queryValue("media") == "short";
        connection.respond(page(embeddedPlayerPage(request.queryValue("url"),
                                                   shortVideo ? kShortEpisodeMediaPath : kEpisodeMediaPath)));
        return;
    }
    if (splitPath(path, "/poster/", ".png", middle)) {
        if (const auto it = posters_.find(middle); it != posters_.end()) {
            loopback::Response response;
            response.headers.emplace_back("Content-Type", "image/png");
            response.body = it->second;
            connection.respond(response);
            return;
        }
    }
    if (splitPath(path, "/tv/", ".html", middle) || splitPath(path, "/dongman/", ".html", middle)) {
        if (const CatalogueTitle* title = served(findTitleById(middle), grown)) {
            if (title->gbkPage) {
                connection.respond(page(text::utf8ToGbk(titlePage(*title, selfHost(), "gbk")), "gbk"));
            } else {
                connection.respond(page(titlePage(*title, selfHost(), "utf-8")));
            }
            return;
        }
    }
    if (splitPath(path, "/play/", ".html", middle)) {
        // <id>/<part>
        const auto slash = middle.find('/');
        const CatalogueTitle* title = served(findTitleById(middle.substr(0, slash)), grown);
        if (title != nullptr && slash != std::string_view::npos) {
            if (const int part = partNumber(middle.substr(slash + 1), title->parts)) {
                connection.respond(page(partPage(*title, part)));
                return;
            }
        }
    }
    if (splitPath(path, "/site/", ".html", middle)) {
        // <site>/<id>
        const auto slash = middle.find('/');
        const CatalogueTitle* title =
            slash == std::string_view::npos ? nullptr : findTitleById(middle.substr(slash + 1));
        if (title != nullptr) {
            if (const int site =
                    partNumber(middle.substr(0, slash), static_cast<int>(viewingSites().size()))) {
                connection.respond(page(sitePage(*title, site)));
                return;
            }
        }
    }
    connection.respond(page(notFoundPage(request.target), "utf-8", 404));
}

void Portal::serveLine(int line, const loopback::Request& request, loopback::Connection& connection) {
    // line comes from the constructor's loop, so it is a valid index here.
    const LineRoute& route = kLineRoutes[static_cast<std::size_t>(line)];
    {
        std::lock_guard lock(countMutex_);
        ++lineCounts_[static_cast<std::size_t>(line)];
        // Counts every request for the player page's path, including those answered with 502 or
        // lacking the key.
        if (request.path == route.path) {
            ++linePageCounts_[static_cast<std::size_t>(line)];
        }
    }
    const LineBehaviour behaviour = behaviours_[static_cast<std::size_t>(line)];
    // Decided before any routing but after the counting, so a test can still see that the line was
    // tried.
    if (behaviour == LineBehaviour::BadGateway) {
        // What a line's front answers when the service behind it is gone: every request, media included.
        connection.respond(page(badGatewayPage(), "utf-8", 502));
        return;
    }
    // The episode address is appended to the prefix unencoded, so it is everything after "key=",
    // '&' and '?' included.
    std::string_view query = request.query;
    // The key must open the query: for key "url", "url=a?b=1&c=2" yields "a?b=1&c=2", while
    // "x=1&url=a" ends in the 404 below.
    if (request.path == route.path && consumePrefix(query, route.key) && consumePrefix(query, "=")) {
        const std::string episode = loopback::percentDecode(query);
        if (line == kFramedLine) {
            // The player comes from the portal's own port: another origin than the line's.
            std::string player = "http://" + selfHost() + std::string(kEmbeddedPlayerPath) +
                                 "?url=" + text::urlEncode(episode, true);
            // The portal that serves the player does not look at line behaviours, so the choice of
            // the short file travels in the query, where servePortal reads it.
            if (behaviour == LineBehaviour::ShortVideo) {
                player += "&media=short";
            }
            connection.respond(page(framedLinePage(route.name, episode, player)));
        } else {
            connection.respond(page(linePage(route.name, episode)));
        }
        return;
    }
    // linePage names its media by path alone, so the browser asks this line's own port. A
    // ShortVideo line serves the shorter file under the same path.
    if (request.path == kEpisodeMediaPath) {
        connection.respond(rangedResponse(
            request, behaviour == LineBehaviour::ShortVideo ? shortWav_ : episodeWav(), "audio/wav"));
        return;
    }
    connection.respond(page(notFoundPage(request.target), "utf-8", 404));
}

}  // namespace velmora::portal
