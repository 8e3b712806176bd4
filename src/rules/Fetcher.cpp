#include "rules/Fetcher.h"

#include <cstdio>
#include <fstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "http/PageLimits.h"
#include "http/RequestError.h"
#include "http/WebRequest.h"
#include "text/CodePage.h"

namespace velmora::rules {

namespace {

using Json = nlohmann::json;

constexpr std::size_t kMaxIndexBytes = std::size_t{4} * 1024 * 1024;
constexpr std::size_t kMaxRecordedExchanges = 10'000;

int statusOf(const std::string& headers) {
    // "HTTP/1.1 200 OK"
    const std::size_t space = headers.find(' ');
    if (space == std::string::npos) {
        return 0;
    }
    int status = 0;
    for (std::size_t i = space + 1; i < headers.size() && i < space + 4; ++i) {
        if (headers[i] < '0' || headers[i] > '9') {
            return 0;
        }
        status = status * 10 + (headers[i] - '0');
    }
    return status;
}

class NetworkFetcher : public Fetcher {
public:
    NetworkFetcher(http::CancelToken* cancel, std::chrono::milliseconds maxTime)
        : cancel_(cancel), maxTime_(maxTime) {}

    void fetch(Exchange& exchange) override {
        Text headers;
        Text message;
        ByteBuffer bytes;
        http::RequestError error = http::RequestError::none;
        const http::WebRequest request{.address = exchange.url,
                                       .method = exchange.method == "POST" ? 1 : 0,
                                       .body = exchange.requestBody,
                                       .headers = exchange.requestHeaders,
                                       .responseHeaders = &headers,
                                       .noRedirect = true,
                                       .message = &message,
                                       .responseBytes = &bytes,
                                       .error = &error,
                                       .maxTime = maxTime_,
                                       .maxBodyBytes = http::kMaxPageBytes};
        if (cancel_ != nullptr) {
            http::webRequest(request, *cancel_);
        } else {
            http::webRequest(request);
        }
        exchange.responseHeaders = headers;
        exchange.body.assign(bytes.begin(), bytes.end());
        exchange.status = statusOf(exchange.responseHeaders);
        if (error != http::RequestError::none) {
            exchange.failure = text::gbkToUtf8(message);  // the numbered texts are GBK
        }
    }

private:
    http::CancelToken* cancel_;
    std::chrono::milliseconds maxTime_;
};

bool writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// A regular file of at most limit bytes, whole; nullopt otherwise.
std::optional<std::string> readFile(const std::filesystem::path& path, std::size_t limit) {
    std::error_code code;
    if (!std::filesystem::is_regular_file(path, code) || std::filesystem::file_size(path, code) > limit ||
        code) {
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (text.size() > limit) {
        return std::nullopt;
    }
    return text;
}

std::string numbered(std::size_t n, const char* suffix) {
    std::array<char, 32> name{};
    std::snprintf(name.data(), name.size(), "%03zu.%s", n, suffix);
    return name.data();
}

}  // namespace

std::unique_ptr<Fetcher> networkFetcher() {
    return std::make_unique<NetworkFetcher>(nullptr, http::kWorkerPageDeadline);
}

std::unique_ptr<Fetcher> networkFetcher(http::CancelToken& cancel, std::chrono::milliseconds maxTime) {
    return std::make_unique<NetworkFetcher>(&cancel, maxTime);
}

RecordingFetcher::RecordingFetcher(Fetcher& inner, std::filesystem::path folder)
    : inner_(inner), folder_(std::move(folder)) {
}

void RecordingFetcher::describeRun(std::string title, std::map<std::string, std::string> hosts) {
    title_ = std::move(title);
    hosts_ = std::move(hosts);
}

void RecordingFetcher::fetch(Exchange& exchange) {
    inner_.fetch(exchange);
    exchanges_.push_back(exchange);
}

bool RecordingFetcher::save(std::string& why) {
    std::error_code code;
    std::filesystem::create_directories(folder_, code);
    if (code) {
        why = "cannot make " + folder_.string() + ": " + code.message();
        return false;
    }
    Json list = Json::array();
    for (std::size_t i = 0; i < exchanges_.size(); ++i) {
        const Exchange& e = exchanges_[i];
        const std::string headers = numbered(i + 1, "headers");
        const std::string body = numbered(i + 1, "body");
        if (!writeFile(folder_ / headers, e.responseHeaders) || !writeFile(folder_ / body, e.body)) {
            why = "cannot write in " + folder_.string();
            return false;
        }
        list.push_back({{"method", e.method},
                        {"url", e.url},
                        {"request_body", e.requestBody},
                        {"status", e.status},
                        {"failure", e.failure},
                        {"headers", headers},
                        {"body", body}});
    }
    const Json index = {{"velmora_fixtures", 1}, {"title", title_}, {"hosts", hosts_}, {"exchanges", list}};
    if (!writeFile(folder_ / "index.json",
                   index.dump(2, ' ', false, Json::error_handler_t::replace) + "\n")) {
        why = "cannot write " + (folder_ / "index.json").string();
        return false;
    }
    return true;
}

std::unique_ptr<ReplayFetcher> ReplayFetcher::open(const std::filesystem::path& folder, std::string& why) {
    const auto indexText = readFile(folder / "index.json", kMaxIndexBytes);
    if (!indexText) {
        why = (folder / "index.json").string() + " is not a readable recording";
        return nullptr;
    }
    const Json index = Json::parse(*indexText, nullptr, false);
    if (index.is_discarded() || !index.is_object() || !index.contains("exchanges") ||
        !index["exchanges"].is_array() || index["exchanges"].size() > kMaxRecordedExchanges) {
        why = (folder / "index.json").string() + " is not a recording index";
        return nullptr;
    }
    auto replay = std::make_unique<ReplayFetcher>();
    if (index.contains("title") && index["title"].is_string()) {
        replay->title_ = index["title"].get<std::string>();
    }
    if (index.contains("hosts") && index["hosts"].is_object()) {
        for (const auto& [name, host] : index["hosts"].items()) {
            if (host.is_string()) {
                replay->hosts_[name] = host.get<std::string>();
            }
        }
    }
    for (const Json& entry : index["exchanges"]) {
        const auto text = [&](const char* key) {
            return entry.is_object() && entry.contains(key) && entry[key].is_string()
                       ? entry[key].get<std::string>()
                       : std::string();
        };
        Exchange e;
        e.method = text("method");
        e.url = text("url");
        e.requestBody = text("request_body");
        e.failure = text("failure");
        e.status = entry.is_object() && entry.contains("status") && entry["status"].is_number_integer()
                       ? entry["status"].get<int>()
                       : 0;
        // File names only: a recording cannot point outside its folder.
        for (const auto& [key, target] :
             {std::pair{"headers", &e.responseHeaders}, std::pair{"body", &e.body}}) {
            const std::string name = text(key);
            if (name.empty() || name.find('/') != std::string::npos || name.starts_with(".")) {
                why = "exchange " + e.url + ": bad " + key + " file name";
                return nullptr;
            }
            const auto content = readFile(folder / name, http::kMaxPageBytes);
            if (!content) {
                why = (folder / name).string() + " cannot be read";
                return nullptr;
            }
            *target = *content;
        }
        replay->exchanges_.push_back(std::move(e));
    }
    replay->used_.assign(replay->exchanges_.size(), false);
    return replay;
}

void ReplayFetcher::fetch(Exchange& exchange) {
    for (std::size_t i = 0; i < exchanges_.size(); ++i) {
        const Exchange& e = exchanges_[i];
        if (!used_[i] && e.method == exchange.method && e.url == exchange.url &&
            e.requestBody == exchange.requestBody) {
            used_[i] = true;
            exchange.status = e.status;
            exchange.responseHeaders = e.responseHeaders;
            exchange.body = e.body;
            exchange.failure = e.failure;
            return;
        }
    }
    exchange.status = 0;
    exchange.failure = "not in the recorded fixtures: " + exchange.method + " " + exchange.url;
}

}  // namespace velmora::rules
