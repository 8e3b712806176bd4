// scrape: the session's page-worker chain on one title page, with sinks that print.

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Command.h"
#include "Console.h"
#include "ExitCode.h"
#include "JsonText.h"
#include "http/CancelToken.h"
#include "http/WebRequest.h"
#include "scrape/Sinks.h"
#include "session/Session.h"

namespace velmora::cli {

namespace {

// A chain makes at most three requests of at most a few 30-second time-outs each; past this something
// trickles forever and the run is abandoned.
constexpr std::chrono::minutes kChainDeadline{5};

// What the workers report back, shared with them: a worker that outlives an abandoned run still finds it.
struct ScrapeRun {
    std::mutex mutex;
    int fetches = 0;
    Text lastFailure;  // the numbered text of the most recent failed fetch
    struct Row {
        Text label;
        Text address;
    };
    std::vector<Row> rows;
    int fetchOfFirstRow = 0;
};

// Rows go out as they arrive (or are kept for the JSON array). The context calls sinks one at a time
// and never after its shut-down, so the console is not shared with the waiting main thread.
class PrintingEpisodeSink : public scrape::EpisodeSink {
public:
    PrintingEpisodeSink(std::shared_ptr<ScrapeRun> run, Console& console, bool json)
        : run_(std::move(run)), console_(console), json_(json) {}

    void appendRow(const Text& label, const Text& address) override {
        {
            std::lock_guard lock(run_->mutex);
            if (run_->rows.empty()) {
                run_->fetchOfFirstRow = run_->fetches;
            }
            run_->rows.push_back({label, address});
        }
        if (!json_) {
            console_.write(console_.shown(label) + "\t" + console_.shown(address) + "\n");
        }
    }

private:
    std::shared_ptr<ScrapeRun> run_;
    Console& console_;
    bool json_;
};

const char* layoutName(int worker) {
    switch (worker) {
        case 1:
            return "episodes";
        case 2:
            return "tiles";
        case 3:
            return "sources";
        default:
            return "none";
    }
}

int runScrape(const CommandSpec& spec, const ParsedArguments& args, Console& console) {
    std::optional<Text> address = console.argument(spec, "URL", args.operands.front());
    if (!address) {
        return kExitUsage;
    }
    if (address->empty()) {
        return console.usageError(spec, "URL is empty");
    }
    const bool json = args.has("json");
    auto run = std::make_shared<ScrapeRun>();

    // The request the program's workers make: the address alone, every other parameter at its default.
    const auto fetchPage = [run](const Text& page, http::CancelToken& cancel) {
        Text message;
        http::RequestError error{};
        Text body = http::webRequest({.address = page, .message = &message, .error = &error}, cancel);
        std::lock_guard lock(run->mutex);
        ++run->fetches;
        if (error != http::RequestError::none) {
            run->lastFailure = message;
        }
        return body;
    };
    session::Session session({.network = {.fetchPage = fetchPage}});
    session.attach({.episodes = std::make_shared<PrintingEpisodeSink>(run, console, json)});
    session.startPageWorkers(*address);
    if (!session.waitIdle(kChainDeadline)) {
        session.shutDown();
        return console.fail("the workers did not finish within " +
                            std::to_string(std::chrono::seconds(kChainDeadline).count()) + " seconds");
    }

    std::lock_guard lock(run->mutex);
    if (json) {
        std::string out = "[";
        for (std::size_t i = 0; i < run->rows.size(); ++i) {
            out += std::string(i == 0 ? "" : ",") +
                   "\n  {\"label\": " + jsonString(console.codec().fromGbk(run->rows[i].label)) +
                   ", \"address\": " + jsonString(console.codec().fromGbk(run->rows[i].address)) + "}";
        }
        console.write(out + (run->rows.empty() ? "]\n" : "\n]\n"));
    }
    // Each worker fetches once and only the last one of the chain adds rows, so the number of fetches
    // says which layout ended the chain.
    const int layout = !run->rows.empty() ? run->fetchOfFirstRow : (run->fetches < 3 ? run->fetches : 0);
    console.note(std::string("layout: ") + layoutName(layout) + ", rows: " +
                 std::to_string(run->rows.size()) + ", fetches: " + std::to_string(run->fetches));
    if (!run->rows.empty()) {
        return kExitSuccess;
    }
    if (!run->lastFailure.empty()) {
        return console.fail(console.codec().fromGbk(run->lastFailure));
    }
    return console.fail(layout == 0 ? "no layout matched the page"
                                    : std::string("the page's ") + layoutName(layout) +
                                          " section has labels but no addresses");
}

}  // namespace

Command scrapeCommand() {
    return {
        {
            .name = "scrape",
            .operands = "URL",
            .minOperands = 1,
            .maxOperands = 1,
            .summary = "run the page workers on a title page and print its rows",
            .description =
                "Runs the program's chain of page workers on the title page at URL, as after a search: the\n"
                "episode layout, then the tile layout, then the viewing-source layout, each fetching the\n"
                "page again, until one finds entries. Prints one row per line, label TAB address, and on\n"
                "stderr which layout matched and how many fetches it took. Exits 1 when no row was found.",
            .options = {{"json", "", R"(print a JSON array of {"label", "address"} objects instead)"}},
        },
        runScrape,
    };
}

}  // namespace velmora::cli
