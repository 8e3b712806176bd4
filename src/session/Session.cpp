#include "session/Session.h"

#include <utility>

#include "base/Log.h"
#include "http/Download.h"
#include "http/WebRequest.h"
#include "scrape/LoaderCompletion.h"
#include "scrape/PageWorkers.h"
#include "scrape/RollerMenuLoader.h"
#include "text/CodePage.h"

namespace velmora::session {

Session::Session(SessionOptions options) : network_(std::move(options.network)) {
    hosts_.replace(std::move(options.hosts));
    if (!network_.fetchPage) {
        network_.fetchPage = [](const Text& address, http::CancelToken& cancel) -> scrape::FetchedPage {
            Text message;
            http::RequestError error = http::RequestError::none;
            Text page = http::webRequest({.address = address, .message = &message, .error = &error}, cancel);
            // message also carries the status line of a response; only a failure's text is reported.
            return {std::move(page), error == http::RequestError::none ? Text() : std::move(message)};
        };
    }
    if (!network_.downloadPoster) {
        network_.downloadPoster = [cancel = cancel_](const Text& address) {
            return http::download(address, cancel.get());
        };
    }
    if (options.windows != nullptr) {
        scrape::initAppState(*state_, *options.windows);
    }
}

Session::~Session() {
    shutDown();
    scrape::releaseAppState(*state_);
}

void Session::attach(Sinks sinks) {
    scrape::WorkerServices services;
    services.fetchPage = [fetch = network_.fetchPage, cancel = cancel_](const Text& address) {
        return fetch(address, *cancel);
    };
    services.downloadPoster = network_.downloadPoster;
    services.cancelTransfers = [cancel = cancel_] { cancel->cancel(); };
    services.episodes = std::move(sinks.episodes);
    services.menu = std::move(sinks.menu);
    services.poster = std::move(sinks.poster);
    workers_ = scrape::WorkerContext::create(state_, std::move(services));
}

ListPages Session::fetchListPages() const {
    const hosts::HostConfig hosts = hosts_.copy();
    return session::fetchListPages(hosts::tvSeriesListAddress(hosts), hosts::animeListAddress(hosts),
                                   cancel_.get());
}

void Session::startRollerMenu(ListPages pages) {
    // Stored because AppState keeps them for the run; the loader gets the pages themselves.
    state_->g_pageHtml.replace(pages.tvSeries);
    state_->g_animeListHtml.replace(pages.anime);
    scrape::startRollerMenuLoader(workers_, std::move(pages.tvSeries), std::move(pages.anime));
}

void Session::startUp() {
    startRollerMenu(fetchListPages());
}

void Session::startUpInBackground(std::function<void(const ListPages& pages)> fetched) {
    if (!workers_) {
        return;
    }
    const hosts::HostConfig hosts = hosts_.copy();
    const std::uint64_t load = ++*menuLoad_;
    state_->g_menuThread = workers_->startWorker(
        [tvSeries = hosts::tvSeriesListAddress(hosts), anime = hosts::animeListAddress(hosts),
         fetched = std::move(fetched), latest = menuLoad_, load,
         cancel = cancel_](const std::shared_ptr<scrape::WorkerContext>& self) {
            const auto stillWanted = [&latest, load] { return latest->load() == load; };
            ListPages pages = session::fetchListPages(tvSeries, anime, cancel.get());
            if (self->isShutDown() || !stillWanted()) {
                return;
            }
            if (fetched) {
                fetched(pages);
            }
            self->state().g_pageHtml.replace(pages.tvSeries);
            self->state().g_animeListHtml.replace(pages.anime);
            // The loader gets the pages themselves: a page worker of a search that ran meanwhile may
            // replace g_pageHtml at any time.
            scrape::loadRollerMenu(self, pages.tvSeries, pages.anime, stillWanted);
        });
}

Search Session::beginSearch(const Text& title) {
    searchPending_ = true;
    ++lastSearch_;
    if (workers_) {
        workers_->setCurrentSearch(lastSearch_);
    }
    Search search{.id = lastSearch_, .address = hosts::searchAddress(hosts_.copy(), title)};
    if (base::logEnabled(base::LogArea::Session, base::LogLevel::Debug)) {
        base::logDebug(base::LogArea::Session,
                       "search " + std::to_string(search.id) + ": " + text::gbkToUtf8(search.address));
    }
    return search;
}

bool Session::completeSearch(page::WindowHandle loaderView) {
    if (!searchPending_) {
        return false;
    }
    searchPending_ = false;
    if (!workers_ || workers_->isShutDown() || !state_->g_pageAgent) {
        return true;
    }
    const std::uint64_t search = lastSearch_;
    const scrape::PosterBlock block = scrape::cutToPosterBlock(*workers_, loaderView, search);
    // The cut handles events while it waits on the page: the user may have started another search, or
    // closed the window, meanwhile. Then this page was left part-way and leads nowhere.
    if (lastSearch_ != search || workers_->isShutDown()) {
        return true;
    }
    if (base::logEnabled(base::LogArea::Session, base::LogLevel::Debug)) {
        base::logDebug(base::LogArea::Session,
                       "search " + std::to_string(search) + " page cut: poster " +
                           (block.ownPoster ? text::gbkToUtf8(block.posterAddress) : std::string("none")) +
                           ", title page " +
                           (block.ownTitle ? text::gbkToUtf8(block.titleAddress) : std::string("none")));
    }
    // The poster download and the chain run off the UI thread, in this order: the poster is handed to
    // its sink before the chain's first row. Only this page's own poster and title page count: a page
    // without them found nothing, and showing or listing an earlier search's would mislead.
    workers_->startWorker([search, block](const std::shared_ptr<scrape::WorkerContext>& self) {
        if (self->superseded(search)) {
            return;
        }
        const ByteBuffer poster = block.ownPoster ? self->downloadPoster(block.posterAddress) : ByteBuffer();
        self->showSearchPoster(search, poster);
        if (!block.ownTitle) {
            self->searchEnded({.search = search});
            return;
        }
        scrape::parseEpisodePage(self, scrape::PageChain(block.titleAddress, search));
    });
    return true;
}

bool Session::searchPageFailed() {
    const bool pending = searchPending_;
    searchPending_ = false;
    return pending;
}

void Session::startPageWorkers(const Text& titleAddress) {
    scrape::startPageWorkers(workers_, titleAddress);
}

bool Session::waitIdle(std::chrono::milliseconds timeout) {
    return !workers_ || workers_->waitIdle(timeout);
}

bool Session::shutDown(std::chrono::milliseconds timeout) {
    // Only the first call waits: the window's close and the session's end must not wait twice.
    const std::chrono::milliseconds wait = shutDownDone_ ? std::chrono::milliseconds(0) : timeout;
    shutDownDone_ = true;
    return !workers_ || workers_->shutDown(wait);
}

}  // namespace velmora::session
