// Time from a worker's start to its last row for the 40-episode page of the sample portal, beside the
// floor: the same page fetched by libcurl alone in the same run (a fresh handle each time, as the
// worker's request has). Target: the worker within 1.5x of the floor. And how long the shut-down takes
// while a worker waits on a server that never answers (the tests only check that it cancels).

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include "http/WebRequest.h"
#include "loopback/LoopbackServer.h"
#include "sample-portal/Catalogue.h"
#include "sample-portal/Portal.h"
#include "sample-portal/PortalPages.h"
#include "scrape/Sinks.h"
#include "session/Session.h"

namespace {

using Clock = std::chrono::steady_clock;

velmora::portal::Portal& portal() {
    static velmora::portal::Portal instance;
    return instance;
}

std::string seriesAddress() {
    const auto* title = velmora::portal::findTitleById("qingshixiang");
    return portal().baseUrl() + velmora::portal::titlePath(*title);
}

// Checked once before timing, since a failed or undecoded fetch would be timed like a good one: the
// page (declared UTF-8) comes back in GBK, its title included.
bool fetchesTheDecodedPage(const std::string& address) {
    const velmora::Text page = velmora::http::webRequest({.address = address});
    return page.find("\xC7\xE0\xCA\xAF\xCF\xEF\xB5\xC4\xB4\xBA\xCC\xEC") !=
           velmora::Text::npos;  // 青石巷的春天
}

// Notes when the expected number of rows has arrived.
class LastRowClock : public velmora::scrape::EpisodeSink {
public:
    void arm(std::size_t rows) {
        std::lock_guard lock(mutex_);
        expected_ = rows;
        seen_ = 0;
        done_ = false;
    }
    void appendRow(const velmora::Text&, const velmora::Text&) override {
        std::lock_guard lock(mutex_);
        if (++seen_ == expected_) {
            last_ = Clock::now();
            done_ = true;
            changed_.notify_all();
        }
    }
    bool waitForLast(Clock::time_point& at) {
        std::unique_lock lock(mutex_);
        const bool done = changed_.wait_for(lock, std::chrono::seconds(10), [this] { return done_; });
        at = last_;
        return done;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t expected_ = 0;
    std::size_t seen_ = 0;
    bool done_ = false;
    Clock::time_point last_;
};

void BM_EpisodeWorkerToLastRow(benchmark::State& state) {
    auto sink = std::make_shared<LastRowClock>();
    // The program's session without a window: its page fetch is the workers' webRequest.
    velmora::session::Session session({});
    session.attach({.episodes = sink});
    const std::string address = seriesAddress();
    for (auto _ : state) {
        sink->arm(40);
        const auto start = Clock::now();
        session.startPageWorkers(address);
        Clock::time_point last;
        if (!sink->waitForLast(last) || !session.waitIdle(std::chrono::seconds(10))) {
            state.SkipWithError("the worker did not list 40 episodes");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(last - start).count());
    }
    session.shutDown();
}
BENCHMARK(BM_EpisodeWorkerToLastRow)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The worker's request alone, to show how the gap to the floor splits between request and parsing.
void BM_WebRequestFetch(benchmark::State& state) {
    const std::string address = seriesAddress();
    if (!fetchesTheDecodedPage(address)) {
        state.SkipWithError("the request did not bring the decoded page");
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(velmora::http::webRequest({.address = address}));
    }
}
BENCHMARK(BM_WebRequestFetch)->UseRealTime()->Unit(benchmark::kMicrosecond);

size_t collect(char* data, size_t size, size_t count, void* body) {
    static_cast<std::string*>(body)->append(data, size * count);
    return size * count;
}

// The page by libcurl alone; empty on failure.
std::string curlFetch(const std::string& address) {
    std::string body;
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    const CURLcode result = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    return result == CURLE_OK ? body : std::string();
}

void BM_CurlFetchFloor(benchmark::State& state) {
    const std::string address = seriesAddress();
    for (auto _ : state) {
        if (curlFetch(address).empty()) {
            state.SkipWithError("curl could not fetch the page");
            break;
        }
    }
}
BENCHMARK(BM_CurlFetchFloor)->UseRealTime()->Unit(benchmark::kMicrosecond);

// Floor, the worker's request alone and the worker, side by side in every iteration so that all three
// see the same load on a shared machine; the counters give their mean times and worker_to_floor, the
// ratio the target is about.
void BM_WorkerBesideFloor(benchmark::State& state) {
    auto sink = std::make_shared<LastRowClock>();
    // The program's session without a window: its page fetch is the workers' webRequest.
    velmora::session::Session session({});
    session.attach({.episodes = sink});
    const std::string address = seriesAddress();
    double floorSeconds = 0;
    double requestSeconds = 0;
    double workerSeconds = 0;
    if (!fetchesTheDecodedPage(address)) {
        state.SkipWithError("the request did not bring the decoded page");
    }
    for (auto _ : state) {
        const auto floorStart = Clock::now();
        if (curlFetch(address).empty()) {
            state.SkipWithError("curl could not fetch the page");
            break;
        }
        floorSeconds += std::chrono::duration<double>(Clock::now() - floorStart).count();
        const auto requestStart = Clock::now();
        benchmark::DoNotOptimize(velmora::http::webRequest({.address = address}));
        requestSeconds += std::chrono::duration<double>(Clock::now() - requestStart).count();
        sink->arm(40);
        const auto start = Clock::now();
        session.startPageWorkers(address);
        Clock::time_point last;
        if (!sink->waitForLast(last) || !session.waitIdle(std::chrono::seconds(10))) {
            state.SkipWithError("the worker did not list 40 episodes");
            break;
        }
        workerSeconds += std::chrono::duration<double>(last - start).count();
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["floor_us"] = floorSeconds / n * 1e6;
    state.counters["webrequest_us"] = requestSeconds / n * 1e6;
    state.counters["worker_us"] = workerSeconds / n * 1e6;
    state.counters["worker_to_floor"] = floorSeconds > 0 ? workerSeconds / floorSeconds : 0;
    session.shutDown();
}
BENCHMARK(BM_WorkerBesideFloor)->UseRealTime()->Unit(benchmark::kMicrosecond);

// From shutDown's call to its return, with a worker inside a request the server holds: the cancellation
// must end the transfer, since the request's own time-out is 30 s.
void BM_ShutDownDuringASilentRequest(benchmark::State& state) {
    std::mutex mutex;
    std::condition_variable arrived;
    int requests = 0;
    velmora::loopback::LoopbackServer silent(
        [&](const velmora::loopback::Request&, velmora::loopback::Connection& connection) {
            {
                const std::lock_guard lock(mutex);
                ++requests;
            }
            arrived.notify_all();
            while (!connection.stopping() && !connection.peerClosed()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    const std::string address = silent.baseUrl() + "/tv/slow.html";
    for (auto _ : state) {
        velmora::session::Session session({});
        session.attach({.episodes = std::make_shared<LastRowClock>()});
        int before = 0;
        {
            const std::lock_guard lock(mutex);
            before = requests;
        }
        session.startPageWorkers(address);
        {
            std::unique_lock lock(mutex);
            if (!arrived.wait_for(lock, std::chrono::seconds(10), [&] { return requests > before; })) {
                state.SkipWithError("the worker's request did not arrive");
                break;
            }
        }
        const auto start = Clock::now();
        if (!session.shutDown(std::chrono::seconds(10))) {
            state.SkipWithError("the worker did not leave");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
}
BENCHMARK(BM_ShutDownDuringASilentRequest)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
