#include "support/CompiledPortal.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>

#include "scrape/AppState.h"
#include "scrape/PageWorkers.h"
#include "scrape/RollerMenuLoader.h"
#include "scrape/WorkerContext.h"

namespace velmora::testing {

namespace {

const Text kTitleAddress = "http://portal.test/title/1.html";

}  // namespace

ChainOutcome runCompiledChain(const Text& page) {
    auto state = std::make_shared<scrape::AppState>();
    auto sinks = std::make_shared<RecordingSinks>();
    std::atomic<int> fetches{0};
    std::deque<std::function<void()>> workers;
    scrape::WorkerServices services;
    services.fetchPage = [&page, &fetches](const Text& address) {
        ++fetches;
        return address == kTitleAddress ? page : Text();
    };
    services.episodes = sinks;
    services.startThread = [&workers](std::function<void()> task) {
        workers.push_back(std::move(task));
        return true;
    };
    const auto context = scrape::WorkerContext::create(state, std::move(services));
    scrape::parseEpisodePage(context, kTitleAddress);
    while (!workers.empty()) {
        const std::function<void()> worker = std::move(workers.front());
        workers.pop_front();
        worker();
    }
    const bool ended = context->waitIdle(std::chrono::seconds(20));
    context->shutDown(std::chrono::seconds(1));
    return {sinks->rows(), fetches.load(), ended};
}

std::pair<std::vector<Text>, std::vector<Text>> runCompiledMenu(const Text& tvSeriesPage,
                                                                const Text& animePage) {
    auto state = std::make_shared<scrape::AppState>();
    auto sinks = std::make_shared<RecordingSinks>();
    scrape::WorkerServices services;
    services.menu = sinks;
    const auto context = scrape::WorkerContext::create(state, std::move(services));
    scrape::loadRollerMenu(context, tvSeriesPage, animePage);
    context->shutDown(std::chrono::seconds(1));
    return {sinks->group(scrape::kTvSeriesGroup), sinks->group(scrape::kAnimeGroup)};
}

}  // namespace velmora::testing
