#include "rules/RuleRunner.h"

#include <cctype>
#include <string_view>
#include <thread>

#include "hosts/HostConfig.h"
#include "http/DecodeResponse.h"
#include "http/RegexMatcher.h"
#include "rules/Address.h"
#include "text/CodePage.h"
#include "text/UrlEncode.h"

namespace velmora::rules {

namespace {

std::string encodedTitle(const Rule& rule, const Text& title) {
    return text::urlEncode(title, rule.search.keepUnreserved, rule.search.titleEncoding == Encoding::Utf8);
}

std::string joinedPieces(const Rule& rule, const std::vector<std::string>& pieces, const Text& title) {
    std::string out;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0) {
            out += encodedTitle(rule, title);
        }
        out += escapedBytes(pieces[i]);
    }
    return out;
}

std::string expand(const Rule& rule, const UrlTemplate& url, const Text& title) {
    std::string out = url.secure ? "https://" : "http://";
    if (!url.hostName.empty()) {
        const auto host = rule.hosts.find(url.hostName);
        out += host != rule.hosts.end() ? host->second : std::string();
    } else {
        out += url.literalHost;
    }
    return out + joinedPieces(rule, url.rest, title);
}

std::string lower(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

// The charset an answer declares: the Content-Type header's, else a meta element's near the start.
std::string declaredCharset(const std::string& headers, const std::string& body) {
    const auto after = [](const std::string& text, std::size_t from) {
        std::size_t end = from;
        while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) != 0 ||
                                     text[end] == '-' || text[end] == '_')) {
            ++end;
        }
        return text.substr(from, end - from);
    };
    const std::string head = lower(headers);
    const std::size_t type = head.find("\ncontent-type:");
    if (type != std::string::npos) {
        const std::size_t lineEnd = head.find('\n', type + 1);
        const std::size_t charset = head.find("charset=", type);
        if (charset != std::string::npos && charset < lineEnd) {
            std::size_t from = charset + 8;
            if (from < head.size() && (head[from] == '"' || head[from] == '\'')) {
                ++from;
            }
            return after(head, from);
        }
    }
    const std::string start = lower(body.substr(0, 1024));
    const std::size_t charset = start.find("charset=");
    if (charset != std::string::npos) {
        std::size_t from = charset + 8;
        if (from < start.size() && (start[from] == '"' || start[from] == '\'')) {
            ++from;
        }
        return after(start, from);
    }
    return {};
}

std::string headerValue(const std::string& headers, const std::string& name) {
    const std::string head = lower(headers);
    const std::size_t at = head.find("\n" + lower(name) + ":");
    if (at == std::string::npos) {
        return {};
    }
    std::size_t from = at + name.size() + 2;
    const std::size_t end = headers.find_first_of("\r\n", from);
    while (from < end && headers[from] == ' ') {
        ++from;
    }
    return headers.substr(from, end - from);
}

Text toRuleEncoding(const Rule& rule, Text text, Encoding page) {
    if (page == rule.portal.encoding) {
        return text;
    }
    return rule.portal.encoding == Encoding::Gbk ? text::utf8ToGbk(text) : text::gbkToUtf8(text);
}

}  // namespace

std::string overrideHosts(Rule& rule, const std::map<std::string, std::string>& hosts) {
    for (const auto& [name, value] : hosts) {
        if (!rule.hosts.contains(name)) {
            return "the rule declares no host named " + name;
        }
        if (!hosts::isHostAndPort(value)) {
            return "\"" + value + "\" is not host[:port]";
        }
        rule.hosts[name] = value;
    }
    return {};
}

std::string searchAddress(const Rule& rule, const Text& title) {
    return expand(rule, rule.search.url, title);
}

std::string searchBody(const Rule& rule, const Text& title) {
    std::string body;
    for (const auto& [key, pieces] : rule.search.form) {
        body += (body.empty() ? "" : "&") + text::urlEncode(key, true, false) + "=";
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            if (i > 0) {
                body += encodedTitle(rule, title);
            }
            body += text::urlEncode(pieces[i], true, false);
        }
    }
    return body;
}

std::string expandUrl(const Rule& rule, const UrlTemplate& url) {
    return expand(rule, url, Text());
}

RuleRunner::RuleRunner(const Rule& rule, Fetcher& fetcher) : rule_(rule), fetcher_(fetcher) {
}

// The interval counts from the end of the previous exchange, so that the portal, whatever each
// request's latency, never sees two requests closer than it.
void RuleRunner::pace() {
    const auto interval = std::chrono::milliseconds(rule_.portal.minIntervalMs);
    if (lastRequest_ && interval.count() > 0 && fetcher_.reachesPortal()) {
        std::this_thread::sleep_until(*lastRequest_ + interval);
    }
}

std::string RuleRunner::headerLines(bool post) const {
    std::string lines;
    const auto add = [&lines](const std::string& line) { lines += (lines.empty() ? "" : "\r\n") + line; };
    if (!rule_.portal.userAgent.empty()) {
        add("User-Agent: " + rule_.portal.userAgent);
    }
    if (rule_.portal.referer) {
        add("Referer: " + expandUrl(rule_, *rule_.portal.referer));
    }
    if (post) {
        add("Content-Type: application/x-www-form-urlencoded");
    }
    return lines;
}

std::optional<RuleRunner::Page> RuleRunner::get(std::string url, std::optional<Encoding> pageEncoding,
                                                StepTrace& step, bool post, const std::string& body) {
    for (int hop = 0; hop <= kMaxRedirects; ++hop) {
        RequestTrace trace{.method = post ? "POST" : "GET", .url = url};
        if (const std::string refusal = refusalFor(url, rule_.hosts); !refusal.empty()) {
            trace.failure = "refused: " + refusal;
            step.requests.push_back(std::move(trace));
            return std::nullopt;
        }
        pace();
        Exchange exchange{.method = trace.method,
                          .url = url,
                          .requestBody = post ? body : std::string(),
                          .requestHeaders = headerLines(post)};
        const auto started = std::chrono::steady_clock::now();
        fetcher_.fetch(exchange);
        lastRequest_ = std::chrono::steady_clock::now();
        trace.milliseconds =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
        trace.status = exchange.status;
        trace.bytes = exchange.body.size();
        trace.failure = exchange.failure;
        trace.charset = declaredCharset(exchange.responseHeaders, exchange.body);
        const bool redirect = exchange.status >= 300 && exchange.status < 400 && exchange.status != 304;
        const std::string location =
            redirect ? headerValue(exchange.responseHeaders, "Location") : std::string();
        step.requests.push_back(trace);
        if (!exchange.failure.empty() && exchange.status == 0) {
            return std::nullopt;
        }
        if (redirect && !location.empty()) {
            auto next = resolveAddress(url, location);
            if (!next) {
                step.requests.back().failure = "redirect to an unreadable address: " + location;
                return std::nullopt;
            }
            url = std::move(*next);
            // 307 and 308 repeat the request as it was; the others become a GET.
            if (exchange.status != 307 && exchange.status != 308) {
                post = false;
            }
            continue;
        }
        if (exchange.status >= 400) {
            step.requests.back().failure = "the portal answered " + std::to_string(exchange.status);
            return std::nullopt;
        }
        const Encoding encoding = pageEncoding.value_or(rule_.portal.encoding);
        Text text;
        if (encoding == Encoding::Gbk) {
            http::RegexMatcher matcher;
            text = http::decodeResponseText(std::move(exchange.body), matcher);
        } else {
            text = std::move(exchange.body);
        }
        return Page{toRuleEncoding(rule_, std::move(text), encoding), url};
    }
    step.requests.back().failure = "more than " + std::to_string(kMaxRedirects) + " redirects";
    return std::nullopt;
}

namespace {

std::string nothingFound(const std::vector<FieldTrace>& fields, const std::vector<RequestTrace>& requests) {
    std::string note;
    for (const auto& field : fields) {
        if (field.count == 0) {
            note = field.field + ": " + (field.reason.empty() ? "nothing found" : field.reason);
            break;
        }
    }
    if (!requests.empty() && !requests.back().charset.empty()) {
        note +=
            (note.empty() ? "" : "; ") + std::string("the page declares charset ") + requests.back().charset;
    }
    return note;
}

}  // namespace

StepTrace RuleRunner::searchStep(const Text& title, std::vector<Candidate>& candidates) {
    StepTrace search{.name = "search"};
    const auto answer = get(searchAddress(rule_, title), rule_.search.pageEncoding, search, rule_.search.post,
                            searchBody(rule_, title));
    if (answer) {
        ResultsResult results = readResults(rule_, answer->text, answer->address, Tracing::On);
        search.fields = std::move(results.fields);
        candidates = std::move(results.candidates);
        if (candidates.empty()) {
            search.note = nothingFound(search.fields, search.requests);
        }
    }
    return search;
}

StepTrace RuleRunner::titleStep(const std::string& link, EpisodeResult& episodes) {
    StepTrace title{.name = "title page"};
    if (const auto page = get(link, std::nullopt, title)) {
        episodes = readEpisodes(rule_, page->text, page->address, Tracing::On);
        title.layouts = episodes.layouts;
        if (episodes.matchedLayout < 0) {
            title.note =
                "no layout matched; first: " +
                nothingFound(title.layouts.empty() ? std::vector<FieldTrace>() : title.layouts.front().fields,
                             title.requests);
        }
    }
    return title;
}

RunReport RuleRunner::run(const RunOptions& options) {
    RunReport report;
    report.steps.push_back(searchStep(options.title, report.candidates));

    if (options.pick >= 1 && options.pick <= report.candidates.size()) {
        report.steps.push_back(titleStep(report.candidates[options.pick - 1].link, report.episodes));
    } else if (!report.candidates.empty()) {
        report.steps.push_back({.name = "title page",
                                .note = "there are " + std::to_string(report.candidates.size()) +
                                        " candidates; --pick " + std::to_string(options.pick) +
                                        " is not one"});
    }

    if (options.menu) {
        for (const MenuList& list : rule_.menu) {
            StepTrace step{.name = "menu: " + (rule_.portal.encoding == Encoding::Gbk
                                                   ? text::gbkToUtf8(list.group)
                                                   : list.group)};
            TextArray titles;
            if (const auto page = get(expandUrl(rule_, list.url), list.pageEncoding, step)) {
                MenuResult menu = readMenuList(rule_, list, page->text, Tracing::On);
                titles = std::move(menu.titles);
                step.fields.push_back(std::move(menu.field));
                if (titles.empty()) {
                    step.note = nothingFound(step.fields, step.requests);
                }
            }
            report.menu.emplace_back(list.group, std::move(titles));
            report.steps.push_back(std::move(step));
        }
    }
    return report;
}

}  // namespace velmora::rules
