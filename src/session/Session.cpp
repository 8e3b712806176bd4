#include "session/Session.h"

#include <utility>

#include "http/Download.h"
#include "http/WebRequest.h"
#include "scrape/LoaderCompletion.h"
#include "scrape/PageWorkers.h"
#include "scrape/RollerMenuLoader.h"

namespace velmora::session {

Session::Session(SessionOptions options)
    : hosts_(std::move(options.hosts)), network_(std::move(options.network)) {
    if (!network_.fetchPage) {
        network_.fetchPage = [](const Text& address, http::CancelToken& cancel) {
            return http::webRequest({.address = address}, cancel);
        };
    }
    if (!network_.downloadPoster) {
        network_.downloadPoster = [](const Text& address) { return http::download(address); };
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
    return session::fetchListPages(scrape::tvSeriesListAddress(hosts_), scrape::animeListAddress(hosts_));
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

Search Session::beginSearch(const Text& title) {
    searchPending_ = true;
    return {.id = ++lastSearch_, .address = scrape::searchAddress(hosts_, title)};
}

bool Session::completeSearch(page::WindowHandle loaderView) {
    if (!searchPending_) {
        return false;
    }
    searchPending_ = false;
    scrape::onLoaderDocumentComplete(workers_, loaderView);
    return true;
}

void Session::startPageWorkers(const Text& titleAddress) {
    scrape::startPageWorkers(workers_, titleAddress);
}

bool Session::waitIdle(std::chrono::milliseconds timeout) {
    return !workers_ || workers_->waitIdle(timeout);
}

bool Session::shutDown(std::chrono::milliseconds timeout) {
    return !workers_ || workers_->shutDown(timeout);
}

}  // namespace velmora::session
