#pragma once

// A rule's steps as the window runs them, one at a time on a worker thread: the search (candidates), a
// candidate's title page (episode rows with their groups), a poster. A step that finds nothing where
// the rule's recorded fixtures found something names itself: the portal's page has probably changed,
// which is not the same as a title the portal does not have.

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "rules/Extraction.h"
#include "rules/Fetcher.h"
#include "rules/Rule.h"
#include "rules/RuleRunner.h"
#include "text/Text.h"

namespace velmora::portals {

// What a rule's recorded run found, step by step: the recording kept beside the rule file
// (recorded/ID-NAME/ in the rule's folder, as `velmora-cli rule test --record` writes it).
struct FixtureFindings {
    bool recorded = false;     // a readable recording was there
    bool searchFound = false;  // its search answer gave candidates
    bool titleFound = false;   // its title page gave rows
};

// The first recording of rule id beside ruleFile (by name); empty when there is none.
std::filesystem::path fixturesFolder(const std::string& ruleFile, const std::string& id);
// Replays the fixtures through rule (no network at all).
FixtureFindings fixtureFindings(const rules::Rule& rule, const std::filesystem::path& folder);

// A rule's fixture findings, replayed when a step first asks for them (on its worker thread) rather
// than when the rule is found: a replay costs milliseconds a rule, and the window that finds the rules
// at start-up needs none of them to show.
class RecordedFindings {
public:
    RecordedFindings(std::shared_ptr<const rules::Rule> rule, std::filesystem::path folder);
    // Replays once, from whichever thread asks first; the others wait for it.
    const FixtureFindings& get() const;

private:
    std::shared_ptr<const rules::Rule> rule_;
    std::filesystem::path folder_;
    mutable std::once_flag replayed_;
    mutable FixtureFindings findings_;
};

// When a step found nothing where the fixtures found something, the step and its nearest reason
// ("search: items: JSON pointer /list not found"); empty otherwise. An empty JSON array or null is a
// portal that answered "nothing", never a changed page.
std::string changedStep(const rules::StepTrace& step, const FixtureFindings& fixtures);

struct SearchOutcome {
    std::vector<rules::Candidate> candidates;  // titles in the rule's encoding
    std::string failure;                       // a request failed or was refused (UTF-8)
    std::string changed;                       // see changedStep
    rules::StepTrace trace;
};
SearchOutcome searchPortal(const rules::Rule& rule, rules::Fetcher& fetcher, const Text& title,
                           const FixtureFindings& fixtures = {});

struct TitleOutcome {
    std::vector<rules::EpisodeRow> rows;  // in the rule's encoding
    std::vector<Text> groups;             // row for row
    std::string failure;
    std::string changed;
    rules::StepTrace trace;
};
TitleOutcome readTitle(const rules::Rule& rule, rules::Fetcher& fetcher, const std::string& link,
                       const FixtureFindings& fixtures = {});

// A poster's bytes; nullopt when its address is refused or the request fails.
std::optional<std::string> fetchPoster(const rules::Rule& rule, rules::Fetcher& fetcher,
                                       const std::string& address);

// Text in the rule's encoding as GBK, the program's text.
Text toGbk(const rules::Rule& rule, const Text& text);

}  // namespace velmora::portals
