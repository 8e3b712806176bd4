/*
 * Answers each request for the second portal from a catalogue snapshot: serve counts the path,
 * takes titles() once, then tries the routes in order and sends one response. Posters are made in
 * the constructor and only read afterwards, so they need no lock, while the path counts change
 * with every request and sit behind countMutex_. A page route whose id or number does not fit
 * falls through to the closing 404, which is JSON under /api/ and a page elsewhere.
 */
#include "sample-portal/QingyouPortal.h"

#include <utility>

#include "sample-portal/PngImage.h"
#include "sample-portal/QingyouPages.h"
#include "sample-portal/RequestPath.h"

namespace velmora::portal {

namespace {

// The default case stands for 404, so a new status needs its own case here or it goes out as "Not
// Found".
std::string_view reasonFor(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 400:
            return "Bad Request";
        default:
            return "Not Found";
    }
}

loopback::Response answer(std::string body, std::string_view type, int status = 200) {
    loopback::Response response;
    response.status = status;
    response.reason = reasonFor(status);
    // The charset is added to whatever type is given, which fits text bodies only; the PNG route
    // therefore fills in its own response.
    response.headers.emplace_back("Content-Type", std::string(type) + "; charset=utf-8");
    response.headers.emplace_back("X-Content-Type-Options", "nosniff");
    response.body = std::move(body);
    return response;
}

loopback::Response html(std::string body, int status = 200) {
    return answer(std::move(body), "text/html", status);
}

loopback::Response json(std::string body, int status = 200) {
    return answer(std::move(body), "application/json", status);
}

// A query value as a form sends it: '+' is a space, then percent-decoded.
std::string formValue(const loopback::Request& request, std::string_view key) {
    std::string_view rest = request.query;
    while (!rest.empty()) {
        const auto amp = rest.find('&');
        const std::string_view item = rest.substr(0, amp);
        const auto eq = item.find('=');
        // Without '=' eq is npos and substr takes the whole item, so a bare "wd" would match the
        // key; the second test skips it. The first match wins, and the key is compared undecoded.
        if (item.substr(0, eq) == key && eq != std::string_view::npos) {
            std::string raw(item.substr(eq + 1));
            // This must run before decoding, or an encoded plus would turn into a space as well:
            // "x+y%2B" becomes "x y%2B" here and "x y+" after percentDecode.
            for (char& ch : raw) {
                ch = ch == '+' ? ' ' : ch;
            }
            return loopback::percentDecode(raw);
        }
        if (amp == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(amp + 1);
    }
    // A missing key and an empty value look the same to the caller.
    return {};
}

// The result points into titles, so it is valid only while that vector lives unchanged.
const QingyouTitle* byId(const std::vector<QingyouTitle>& titles, std::string_view id) {
    for (const QingyouTitle& title : titles) {
        if (title.id == id) {
            return &title;
        }
    }
    return nullptr;
}

}  // namespace

QingyouPortal::QingyouPortal(QingyouOptions options) : growth_(std::move(options.growth)) {
    for (const QingyouTitle& title : qingyouCatalogue()) {
        posters_.emplace(title.id, posterPng("qingyou/" + title.id));
    }
    // Created after the posters are filled, since a request can arrive before the constructor
    // ends. The handler captures this, so the object must stay at its address; with copying
    // deleted it cannot be moved either.
    server_ = std::make_unique<loopback::LoopbackServer>(
        [this](const loopback::Request& request, loopback::Connection& connection) {
            serve(request, connection);
        },
        options.port);
    port_ = server_->port();
}

QingyouPortal::~QingyouPortal() {
    stop();
}

void QingyouPortal::stop() {
    // The server object is kept after stopping, so listening() can still be called, and host()
    // goes on using the stored port.
    if (server_) {
        server_->stop();
    }
}

bool QingyouPortal::listening() const {
    return server_->listening();
}

std::string QingyouPortal::host() const {
    return "127.0.0.1:" + std::to_string(port_.load());
}

std::string QingyouPortal::baseUrl() const {
    return "http://" + host();
}

std::size_t QingyouPortal::requestCount(std::string_view path) const {
    std::lock_guard lock(countMutex_);
    // The map's std::less<> lets a string_view be looked up without building a string, and find
    // adds no entry for a path not yet seen.
    const auto it = pathCounts_.find(path);
    return it == pathCounts_.end() ? 0 : it->second;
}

std::vector<QingyouTitle> QingyouPortal::titles() const {
    std::vector<QingyouTitle> titles = qingyouCatalogue();
    if (growth_) {
        for (QingyouTitle& title : titles) {
            if (title.id == kGrowingTitleId) {
                // Added to this call's own vector, so growth never accumulates: 12 catalogued
                // episodes and 3 added give 15 however often this runs.
                title.episodes += growth_->added();
            }
        }
    }
    return titles;
}

void QingyouPortal::serve(const loopback::Request& request, loopback::Connection& connection) {
    {
        std::lock_guard lock(countMutex_);
        // Counted before routing, so paths that end in a 404 count too, and a client holding its
        // answer finds its request already counted.
        ++pathCounts_[request.path];
    }
    const std::string_view path = request.path;
    // One snapshot serves the whole request: an episode added meanwhile cannot make its parts
    // disagree, and the pointers from byId stay valid until the response is sent.
    const std::vector<QingyouTitle> served = titles();
    std::string_view middle;
    if (path == "/") {
        connection.respond(html(qingyouHomePage(served)));
        return;
    }
    if (path == "/search" || path == "/api/search") {
        const std::string keyword = formValue(request, "wd");
        const bool api = path == "/api/search";
        // The API refuses a long keyword with 400, while the page is still served with status 200
        // and is told through the flag.
        const bool tooLong = qingyouKeywordTooLong(keyword);
        if (api && tooLong) {
            connection.respond(json(qingyouErrorJson(400, "keyword too long"), 400));
            return;
        }
        const std::vector<QingyouTitle> results = qingyouSearch(served, keyword);
        connection.respond(api ? json(qingyouSearchJson(keyword, results))
                               : html(qingyouSearchPage(keyword, results, tooLong)));
        return;
    }
    if (path == "/api/detail") {
        if (const QingyouTitle* title = byId(served, formValue(request, "id"))) {
            connection.respond(json(qingyouDetailJson(*title, host())));
        } else {
            connection.respond(json(qingyouErrorJson(404, "not found"), 404));
        }
        return;
    }
    if (splitPath(path, "/detail/", ".html", middle)) {
        if (const QingyouTitle* title = byId(served, middle)) {
            connection.respond(html(qingyouDetailPage(*title)));
            return;
        }
    }
    if (splitPath(path, "/static/poster/", ".png", middle)) {
        if (const auto it = posters_.find(middle); it != posters_.end()) {
            loopback::Response response;
            response.headers.emplace_back("Content-Type", "image/png");
            response.body = it->second;
            connection.respond(response);
            return;
        }
    }
    if (splitPath(path, "/play/", ".html", middle)) {
        // ID/SOURCE/PART
        const auto first = middle.find('/');
        // For "q1/2/5" the slashes are at 2 and 4, giving id "q1", source "2" and part "5".
        // Without a first slash the second search is skipped, as npos + 1 would wrap to 0. A third
        // slash stays in the part text, which partNumber rejects.
        const auto second = first == std::string_view::npos ? first : middle.find('/', first + 1);
        const QingyouTitle* title =
            second == std::string_view::npos ? nullptr : byId(served, middle.substr(0, first));
        if (title != nullptr) {
            const int source = partNumber(middle.substr(first + 1, second - first - 1),
                                          static_cast<int>(title->sources.size()));
            // Sources count from 1, so 0 means invalid and must be ruled out before source - 1 is
            // used as an index. The part's limit is the episode count of the chosen source.
            const int part =
                source == 0 ? 0
                            : partNumber(middle.substr(second + 1),
                                         sourceEpisodes(
                                             *title, title->sources[static_cast<std::size_t>(source - 1)]));
            if (part != 0) {
                connection.respond(html(qingyouPlayPage(*title, source, part)));
                return;
            }
        }
    }
    if (path.starts_with("/api/")) {
        connection.respond(json(qingyouErrorJson(404, "not found"), 404));
        return;
    }
    connection.respond(html(qingyouNotFoundPage(request.target), 404));
}

}  // namespace velmora::portal
