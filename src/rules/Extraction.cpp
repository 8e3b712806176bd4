#include "rules/Extraction.h"

#include <algorithm>
#include <map>
#include <optional>
#include <span>

#include "rules/Address.h"

namespace velmora::rules {

namespace {

bool isGbk(const Rule& rule) {
    return rule.portal.encoding == Encoding::Gbk;
}

// Collects each field's runs for the trace, in the order the fields first ran.
class Tracer {
public:
    explicit Tracer(Tracing tracing) : on_(tracing == Tracing::On) {}
    Found run(const char* field, const Extractor& extractor, const Scope& scope) {
        Found found = extractor.apply(scope);
        if (!on_) {
            return found;
        }
        auto at = index_.find(field);
        if (at == index_.end()) {
            at = index_.emplace(field, fields_.size()).first;
            fields_.push_back({.field = field, .extractor = extractor.describe()});
        }
        FieldTrace& trace = fields_[at->second];
        ++trace.runs;
        trace.count += found.values.size();
        for (const auto& value : found.values) {
            if (trace.firstValues.size() >= kTracedValues) {
                break;
            }
            trace.firstValues.push_back(value.text());
        }
        if (trace.reason.empty() && !found.reason.empty()) {
            trace.reason = found.reason;
        }
        return found;
    }
    std::vector<FieldTrace> take() { return std::move(fields_); }

private:
    bool on_;
    std::map<std::string, std::size_t> index_;
    std::vector<FieldTrace> fields_;
};

Text formatted(const Format& format, const Text& label, const Text& group, std::size_t n,
               const Text& address) {
    Text out;
    for (const auto& piece : format) {
        switch (piece.kind) {
            case FormatPiece::Kind::Literal:
                out += piece.literal;
                break;
            case FormatPiece::Kind::Label:
                out += label;
                break;
            case FormatPiece::Kind::Group:
                out += group;
                break;
            case FormatPiece::Kind::Number:
                out += std::to_string(n);
                break;
            case FormatPiece::Kind::Address:
                out += address;
                break;
        }
    }
    return out;
}

std::optional<Text> firstOf(const Found& found) {
    if (found.values.empty()) {
        return std::nullopt;
    }
    return found.values.front().text();
}

}  // namespace

void PrintTo(const EpisodeRow& row, std::ostream* out) {
    *out << row.label << " -> " << row.address;
}

EpisodeResult readEpisodes(const Rule& rule, const Text& page, const std::string& pageAddress,
                           Tracing tracing) {
    EpisodeResult result;
    const bool gbk = isGbk(rule);
    const Scope pageScope = Scope::viewOf(page, gbk);
    for (std::size_t index = 0; index < rule.layouts.size(); ++index) {
        const Layout& layout = rule.layouts[index];
        Tracer tracer(tracing);
        LayoutTrace trace{.name = layout.name};
        std::vector<EpisodeRow> rows;
        std::vector<Text> rowGroups;
        std::size_t found = 0;
        Scope scope = pageScope;
        bool haveScope = true;
        if (layout.section) {
            Found section = tracer.run("section", *layout.section, pageScope);
            haveScope = !section.values.empty();
            if (haveScope) {
                scope = std::move(section.values.front());
            }
        }
        std::vector<Scope> groupStore;
        std::span<const Scope> groups;
        if (haveScope) {
            if (layout.groups) {
                groupStore = tracer.run("groups", *layout.groups, scope).values;
                groups = groupStore;
            } else {
                groups = std::span<const Scope>(&scope, 1);
            }
        }
        const auto addRow = [&](const Text& label, const Text& group, const Text& address) {
            const std::size_t n = rows.size() + 1;
            Text row = formatted(layout.addressFormat, label, group, n, address);
            if (layout.resolve) {
                if (auto resolved = resolveAddress(pageAddress, row)) {
                    row = std::move(*resolved);
                }
            }
            rows.push_back({formatted(layout.labelFormat, label, group, n, address), std::move(row)});
            rowGroups.push_back(group);
        };
        for (const Scope& group : groups) {
            Text groupName;
            if (layout.groupLabel) {
                groupName = firstOf(tracer.run("group_label", *layout.groupLabel, group)).value_or(Text());
            }
            if (layout.items) {
                for (const Scope& item : tracer.run("items", *layout.items, group).values) {
                    std::optional<Text> label;
                    if (layout.label) {
                        label = firstOf(tracer.run("label", *layout.label, item));
                    }
                    const auto address = firstOf(tracer.run("address", layout.address, item));
                    if (layout.label ? label.has_value() : address.has_value()) {
                        ++found;
                    }
                    if (address && (!layout.label || label)) {
                        addRow(label.value_or(Text()), groupName, *address);
                    }
                }
                continue;
            }
            TextArray labels;
            if (layout.label) {
                labels = textsOf(std::move(tracer.run("label", *layout.label, group).values));
            }
            const TextArray addresses =
                textsOf(std::move(tracer.run("address", layout.address, group).values));
            const std::size_t count = layout.label ? labels.size() : addresses.size();
            found += count;
            rows.reserve(rows.size() + std::min(count, addresses.size()));
            for (std::size_t i = 0; i < count && i < addresses.size(); ++i) {
                addRow(layout.label ? labels[i] : Text(), groupName, addresses[i]);
            }
        }
        trace.matched = found > 0;
        trace.rows = rows.size();
        trace.fields = tracer.take();
        result.layouts.push_back(std::move(trace));
        if (found > 0) {
            result.rows = std::move(rows);
            result.groups = std::move(rowGroups);
            result.matchedLayout = static_cast<int>(index);
            break;
        }
    }
    return result;
}

ResultsResult readResults(const Rule& rule, const Text& page, const std::string& pageAddress,
                          Tracing tracing) {
    ResultsResult result;
    const bool gbk = isGbk(rule);
    Tracer tracer(tracing);
    Scope pageScope = Scope::viewOf(page, gbk);
    const ResultsStep& step = rule.results;
    if (step.section) {
        Found section = tracer.run("section", *step.section, pageScope);
        if (section.values.empty()) {
            result.fields = tracer.take();
            return result;
        }
        pageScope = std::move(section.values.front());
    }
    const auto resolved = [&](const Text& value) {
        return value.empty() ? std::string() : resolveAddress(pageAddress, value).value_or(std::string());
    };
    if (step.items) {
        for (const Scope& item : tracer.run("items", *step.items, pageScope).values) {
            const auto link = firstOf(tracer.run("link", step.link, item));
            Candidate candidate;
            if (step.title) {
                candidate.title = firstOf(tracer.run("title", *step.title, item)).value_or(Text());
            }
            if (step.poster) {
                candidate.poster =
                    resolved(firstOf(tracer.run("poster", *step.poster, item)).value_or(Text()));
            }
            if (link) {
                candidate.link = resolved(*link);
                result.candidates.push_back(std::move(candidate));
            }
        }
    } else {
        const TextArray links = textsOf(tracer.run("link", step.link, pageScope).values);
        TextArray titles;
        TextArray posters;
        if (step.title) {
            titles = textsOf(tracer.run("title", *step.title, pageScope).values);
        }
        if (step.poster) {
            posters = textsOf(tracer.run("poster", *step.poster, pageScope).values);
        }
        for (std::size_t i = 0; i < links.size(); ++i) {
            result.candidates.push_back(
                {.title = i < titles.size() ? titles[i] : Text(),
                 .link = resolved(links[i]),
                 .poster = i < posters.size() ? resolved(posters[i]) : std::string()});
        }
    }
    result.fields = tracer.take();
    return result;
}

MenuResult readMenuList(const Rule& rule, const MenuList& list, const Text& page, Tracing tracing) {
    Tracer tracer(tracing);
    MenuResult result;
    result.titles =
        textsOf(std::move(tracer.run("titles", list.titles, Scope::viewOf(page, isGbk(rule))).values));
    auto fields = tracer.take();
    if (!fields.empty()) {
        result.field = std::move(fields.front());
    }
    return result;
}

}  // namespace velmora::rules
