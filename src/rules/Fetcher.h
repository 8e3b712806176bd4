#pragma once

// How the rule runner reaches a portal: one request, no redirect followed (the runner checks each hop
// itself). The network fetcher goes through webRequest with the program's limits; the recording one
// keeps every exchange in a folder that the replaying one answers from with no network at all.

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "http/CancelToken.h"
#include "text/Text.h"

namespace velmora::rules {

struct Exchange {
    // The request.
    std::string method = "GET";
    std::string url{};
    std::string requestBody{};
    std::string requestHeaders{};  // extra lines, CR LF between them
    // The answer: status 0 and failure set when there was none.
    int status = 0;
    std::string responseHeaders{};  // the raw block, status line first
    std::string body{};
    std::string failure{};  // UTF-8
};

class Fetcher {
public:
    virtual ~Fetcher() = default;
    virtual void fetch(Exchange& exchange) = 0;
    // Whether the rule's interval applies: a replay reaches no portal, so it need not wait.
    virtual bool reachesPortal() const { return true; }
};

// webRequest: the program's default headers, 32 MiB and 60 s at most, no redirect followed.
std::unique_ptr<Fetcher> networkFetcher();
// The same under cancel (every transfer ends at once when it is cancelled) and at most maxTime each.
std::unique_ptr<Fetcher> networkFetcher(http::CancelToken& cancel, std::chrono::milliseconds maxTime);

// Passes each exchange to inner and saves it in folder: NNN.headers and NNN.body per answer and
// index.json listing them. The folder is made if missing.
class RecordingFetcher : public Fetcher {
public:
    RecordingFetcher(Fetcher& inner, std::filesystem::path folder);
    void fetch(Exchange& exchange) override;
    bool reachesPortal() const override { return inner_.reachesPortal(); }
    // What the run was (kept in index.json, so that a replay needs only the folder): the title searched
    // (UTF-8) and the hosts the rule ran with.
    void describeRun(std::string title, std::map<std::string, std::string> hosts);
    // Writes index.json; false with why set when the folder cannot be written.
    bool save(std::string& why);

private:
    Fetcher& inner_;
    std::filesystem::path folder_{};
    std::vector<Exchange> exchanges_{};
    std::string title_{};
    std::map<std::string, std::string> hosts_{};
};

// Answers from a recorded folder: the first unused exchange with the same method, address and body.
// An exchange not recorded fails with "not in the recorded fixtures".
class ReplayFetcher : public Fetcher {
public:
    // Nullptr with why set when the folder holds no readable recording.
    static std::unique_ptr<ReplayFetcher> open(const std::filesystem::path& folder, std::string& why);
    void fetch(Exchange& exchange) override;
    // The recorded exchanges, in the order of the run.
    const std::vector<Exchange>& exchanges() const { return exchanges_; }
    bool reachesPortal() const override { return false; }
    // The run as recorded (empty when the recording does not say).
    const std::string& title() const { return title_; }
    const std::map<std::string, std::string>& hosts() const { return hosts_; }

private:
    std::vector<Exchange> exchanges_{};
    std::vector<bool> used_{};
    std::string title_{};
    std::map<std::string, std::string> hosts_{};
};

}  // namespace velmora::rules
