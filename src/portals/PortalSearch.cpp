/*
 * Runs a portal rule's search and title-page steps through a RuleRunner and returns what they
 * found with the last request's failure and the trace. When a step comes back empty, its trace is
 * weighed against findings the caller passes in, obtained by replaying the rule's recorded
 * exchanges. The default findings say nothing was recorded, which leaves the changed text empty.
 * Poster fetching and conversion to GBK stand apart from this.
 */
#include "portals/PortalSearch.h"

#include <algorithm>
#include <utility>

#include "rules/Address.h"
#include "text/CodePage.h"

namespace velmora::portals {

namespace {

// The failure of the step's last request, if it failed.
std::string requestFailure(const rules::StepTrace& step) {
    if (step.requests.empty()) {
        return {};
    }
    return step.requests.back().failure;
}

// A reason that says the page no longer holds what the field looks for, rather than that the portal
// answered with an empty list.
bool structural(const std::string& reason) {
    // Matches on how the reason ends, so these endings must stay in step with the code that words
    // the reasons. An empty reason counts as structural.
    return !reason.ends_with("is an empty array") && !reason.ends_with("is null");
}

// The first field that found nothing: "field: reason".
std::string firstEmpty(const std::vector<rules::FieldTrace>& fields, bool& isStructural) {
    for (const rules::FieldTrace& field : fields) {
        if (field.count == 0) {
            isStructural = structural(field.reason);
            return field.field + ": " + (field.reason.empty() ? "nothing found" : field.reason);
        }
    }
    // Reached when there are no fields or each one matched something, though the step as a whole
    // gave nothing.
    isStructural = true;
    return "nothing found";
}

}  // namespace

std::filesystem::path fixturesFolder(const std::string& ruleFile, const std::string& id) {
    namespace fs = std::filesystem;
    constexpr int kMostLooked = 1000;
    const fs::path folder = fs::path(ruleFile).parent_path() / "recorded";
    std::vector<fs::path> found;
    std::error_code code;
    int looked = 0;
    // The error_code overloads make a missing or unreadable folder end the loop instead of
    // throwing.
    for (fs::directory_iterator it(folder, code), end; !code && it != end && looked < kMostLooked;
         it.increment(code), ++looked) {
        const std::string name = it->path().filename().string();
        // The dash keeps id "12" from taking a folder named "123-x".
        if (name.starts_with(id + "-") && it->is_directory(code)) {
            found.push_back(it->path());
        }
    }
    // Directory order is unspecified; sorting makes the choice repeatable.
    std::sort(found.begin(), found.end());
    return found.empty() ? fs::path() : found.front();
}

FixtureFindings fixtureFindings(const rules::Rule& rule, const std::filesystem::path& folder) {
    FixtureFindings findings;
    std::error_code code;
    if (!std::filesystem::is_directory(folder, code)) {
        return findings;
    }
    std::string why;
    const auto replay = rules::ReplayFetcher::open(folder, why);
    if (!replay || replay->exchanges().empty()) {
        return findings;
    }
    // Set before the replay, so a recording whose search now yields nothing still counts as
    // recorded; each early return leaves the later flags false.
    findings.recorded = true;
    // The first exchange is taken as the search, and its URL, method and body are sent again as
    // recorded, so no title is needed here.
    const rules::Exchange first = replay->exchanges().front();
    rules::RuleRunner runner(rule, *replay);
    rules::StepTrace search;
    const auto answer =
        runner.get(first.url, rule.search.pageEncoding, search, first.method == "POST", first.requestBody);
    if (!answer) {
        return findings;
    }
    const rules::ResultsResult results = rules::readResults(rule, answer->text, answer->address);
    findings.searchFound = !results.candidates.empty();
    if (findings.searchFound) {
        rules::EpisodeResult episodes;
        runner.titleStep(results.candidates.front().link, episodes);
        findings.titleFound = !episodes.rows.empty();
    }
    return findings;
}

RecordedFindings::RecordedFindings(std::shared_ptr<const rules::Rule> rule, std::filesystem::path folder)
    : rule_(std::move(rule)), folder_(std::move(folder)) {
}

const FixtureFindings& RecordedFindings::get() const {
    // If the replay throws, the flag stays unset and the next caller tries again.
    std::call_once(replayed_, [this] { findings_ = fixtureFindings(*rule_, folder_); });
    return findings_;
}

std::string changedStep(const rules::StepTrace& step, const FixtureFindings& fixtures) {
    // requestFailure is also empty for a step without requests, hence the separate test. A failed
    // request says nothing about the page's structure.
    if (!fixtures.recorded || !requestFailure(step).empty() || step.requests.empty()) {
        return {};
    }
    bool isStructural = true;
    if (step.name == "search" && fixtures.searchFound) {
        const std::string nearest = firstEmpty(step.fields, isStructural);
        return isStructural ? step.name + ": " + nearest : std::string();
    }
    if (step.name == "title page" && fixtures.titleFound) {
        // Only the first layout is quoted: layout "main" whose field "rows" has no reason gives
        // "title page: main: rows: nothing found"; without layouts it is "title page: no layout".
        const std::string nearest = step.layouts.empty()
                                        ? std::string("no layout")
                                        : firstEmpty(step.layouts.front().fields, isStructural);
        return step.name + ": " +
               (step.layouts.empty() ? nearest : step.layouts.front().name + ": " + nearest);
    }
    return {};
}

SearchOutcome searchPortal(const rules::Rule& rule, rules::Fetcher& fetcher, const Text& title,
                           const FixtureFindings& fixtures) {
    SearchOutcome outcome;
    rules::RuleRunner runner(rule, fetcher);
    outcome.trace = runner.searchStep(title, outcome.candidates);
    outcome.failure = requestFailure(outcome.trace);
    // failure and changed are never both set, since changedStep returns empty after a failed
    // request.
    if (outcome.candidates.empty()) {
        outcome.changed = changedStep(outcome.trace, fixtures);
    }
    return outcome;
}

TitleOutcome readTitle(const rules::Rule& rule, rules::Fetcher& fetcher, const std::string& link,
                       const FixtureFindings& fixtures) {
    TitleOutcome outcome;
    rules::RuleRunner runner(rule, fetcher);
    rules::EpisodeResult episodes;
    outcome.trace = runner.titleStep(link, episodes);
    outcome.failure = requestFailure(outcome.trace);
    outcome.rows = std::move(episodes.rows);
    outcome.groups = std::move(episodes.groups);
    // Tests outcome.rows because episodes.rows has been moved from. A layout that matched but gave
    // no rows is not reported as a change.
    if (outcome.rows.empty() && episodes.matchedLayout < 0) {
        outcome.changed = changedStep(outcome.trace, fixtures);
    }
    return outcome;
}

std::optional<std::string> fetchPoster(const rules::Rule& rule, rules::Fetcher& fetcher,
                                       const std::string& address) {
    // The host check comes before the fetch, so a refused address causes no request.
    if (address.empty() || !rules::refusalFor(address, rule.hosts).empty()) {
        return std::nullopt;
    }
    rules::Exchange exchange{.url = address};
    if (!rule.portal.userAgent.empty()) {
        exchange.requestHeaders = "User-Agent: " + rule.portal.userAgent;
    }
    fetcher.fetch(exchange);
    // The fetcher reports through the exchange itself; any status but 200, even another 2xx, gives
    // no poster.
    if (exchange.status != 200 || exchange.body.empty()) {
        return std::nullopt;
    }
    // A member is not moved implicitly on return; without std::move the image bytes would be
    // copied.
    return std::move(exchange.body);
}

Text toGbk(const rules::Rule& rule, const Text& text) {
    // Any encoding other than Gbk is converted as UTF-8.
    return rule.portal.encoding == rules::Encoding::Gbk ? text : text::utf8ToGbk(text);
}

}  // namespace velmora::portals
