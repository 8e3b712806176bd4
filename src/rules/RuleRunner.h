#pragma once

// Runs a rule against its portal: the search request, the candidates, the chosen title page's episode
// rows, the menu lists. Every address is checked against the rule's [hosts] before it is requested,
// redirects are followed here hop by hop (each hop checked), and no two requests are closer than the
// rule's interval. What each step did is kept as a trace for the rule tester.

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "rules/Extraction.h"
#include "rules/Fetcher.h"
#include "rules/Rule.h"

namespace velmora::rules {

inline constexpr int kMaxRedirects = 5;

struct RequestTrace {
    std::string method{};
    std::string url{};
    int status = 0;
    std::size_t bytes = 0;
    double milliseconds = 0;
    std::string failure{};  // the request failed or was refused (an undeclared host)
    std::string charset{};  // what the answer declares (Content-Type, meta), if anything
};

struct StepTrace {
    std::string name{};  // "search", "title page", "menu: <group>"
    std::vector<RequestTrace> requests{};
    std::vector<FieldTrace> fields{};
    std::vector<LayoutTrace> layouts{};
    std::string note{};  // why the step found nothing, when it did
};

struct RunOptions {
    Text title{};          // GBK, as the program holds titles
    std::size_t pick = 1;  // which candidate's title page, from 1
    bool menu = true;      // read the menu lists too
};

struct RunReport {
    std::vector<StepTrace> steps{};
    std::vector<Candidate> candidates{};
    EpisodeResult episodes{};
    std::vector<std::pair<Text, TextArray>> menu{};  // group, titles (rule's encoding)
};

// Points declared hosts elsewhere ("name" -> "host[:port]"), e.g. at a local copy of the portal.
// Empty when done; otherwise why not (an undeclared name, a value that is no host[:port]).
std::string overrideHosts(Rule& rule, const std::map<std::string, std::string>& hosts);

// The search request's address and form body for a title (GBK).
std::string searchAddress(const Rule& rule, const Text& title);
std::string searchBody(const Rule& rule, const Text& title);
// A URL template without the title.
std::string expandUrl(const Rule& rule, const UrlTemplate& url);

class RuleRunner {
public:
    RuleRunner(const Rule& rule, Fetcher& fetcher);

    RunReport run(const RunOptions& options);
    // The steps of a run one at a time, as the program takes them: the search for a title (its
    // candidates), and a candidate's title page (its rows).
    StepTrace searchStep(const Text& title, std::vector<Candidate>& candidates);
    StepTrace titleStep(const std::string& link, EpisodeResult& episodes);

    // One page, redirects followed, converted to the rule's encoding; nullopt after a failure or a
    // refusal (in the trace).
    struct Page {
        Text text;
        std::string address;  // after redirects
    };
    std::optional<Page> get(std::string url, std::optional<Encoding> pageEncoding, StepTrace& step,
                            bool post = false, const std::string& body = {});

private:
    void pace();
    std::string headerLines(bool post) const;

    const Rule& rule_;
    Fetcher& fetcher_;
    std::optional<std::chrono::steady_clock::time_point> lastRequest_{};
};

}  // namespace velmora::rules
