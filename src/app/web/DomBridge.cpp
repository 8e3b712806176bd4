#include "app/web/DomBridge.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <array>
#include <atomic>
#include <utility>

#include "app/QtLog.h"
#include "app/web/EventWait.h"
#include "app/web/WebText.h"

namespace velmora::app {

namespace {

// Cheap to read for every element of a collection; outerHTML and anything else come on demand.
constexpr std::array<const char*, 10> kSnapshotProperties = {
    "type", "src", "width", "height", "name", "id", "title", "href", "innerText", "className"};

// A snapshot reads every element of the page in the renderer: tens of thousands of them take seconds
// there. The window answers meanwhile, so the wait can be long; a renderer that is hung rather than busy
// is caught by the shorter first call of every walk (the document request).
constexpr int kSnapshotTimeoutMs = 20000;

// Texts longer than this (innerText of a wrapper holding the whole page) are left to on-demand reads,
// and so is everything past the budget, so that one snapshot stays small whatever the page.
constexpr int kLongText = 256;
constexpr int kMaxSnapshotText = 16 * 1024;
constexpr int kSnapshotTextBudget = 2 * 1024 * 1024;

// args[0] lists snapshots the browser side may forget; the body sees the rest of args.
constexpr const char* kPrelude = R"JS((function (args) {
  'use strict';
  const g = globalThis.__velmoraDom || (globalThis.__velmoraDom = { next: 1, snaps: new Map() });
  for (const id of args[0]) g.snaps.delete(id);
  try {
    return JSON.stringify([(function (g, args) {
)JS";

constexpr const char* kPostlude = R"JS(
    })(g, args)]);
  } catch (e) {
    return null;
  }
}))JS";

// args: [drops, tagName, properties, maxText, budget, longText]
constexpr const char* kSnapshotBody = R"JS(
  const body = document.body;
  if (!body) return null;
  const elements = Array.from(body.getElementsByTagName(args[1]));
  const id = g.next++;
  g.snaps.set(id, elements);
  let budget = args[4];
  const rows = elements.map(el => args[2].map(p => {
    const v = el[p];
    if (typeof v === 'number') return v;
    if (typeof v !== 'string') return null;
    if (v.length > args[5]) {
      if (v.length > args[3] || v.length > budget) return false;
      budget -= v.length;
    }
    return v;
  }));
  return [id, rows];
)JS";

// args: [drops, snapshotId, index, member]
constexpr const char* kPropertyBody = R"JS(
  const elements = g.snaps.get(args[1]);
  const el = elements && elements[args[2]];
  if (!el) return null;
  const v = el[args[3]];
  return typeof v === 'string' || typeof v === 'number' ? v : null;
)JS";

// args: [drops, html]
constexpr const char* kWriteBody = R"JS(
  document.write(args[1]);
  return true;
)JS";

constexpr const char* kPingBody = R"JS(
  return document.readyState;
)JS";

// A JSON cell: text or number as they are, null as nothing, false for "ask when read".
DomSnapshot::Cell cellFromJson(const QJsonValue& value) {
    switch (value.type()) {
        case QJsonValue::String:
            return page::Value{qStringToGbk(value.toString())};
        case QJsonValue::Double:
            return page::Value{value.toDouble()};
        case QJsonValue::Bool:
            return std::nullopt;
        default:
            return page::Value{};
    }
}

page::Value valueFromJson(const QJsonValue& value) {
    switch (value.type()) {
        case QJsonValue::String:
            return qStringToGbk(value.toString());
        case QJsonValue::Double:
            return value.toDouble();
        default:
            return {};
    }
}

// A snapshot answer, [[id, rows]], as cells. Runs on the decoder thread: it touches nothing shared.
std::optional<std::pair<int, std::vector<std::vector<DomSnapshot::Cell>>>> decodeSnapshot(
    const QString& text) {
    const QJsonDocument answer = QJsonDocument::fromJson(text.toUtf8());
    if (!answer.isArray() || answer.array().size() != 1 || !answer.array().at(0).isArray()) {
        return std::nullopt;
    }
    const QJsonArray reply = answer.array().at(0).toArray();
    const QJsonArray rows = reply.at(1).toArray();
    std::vector<std::vector<DomSnapshot::Cell>> cells;
    cells.reserve(static_cast<std::size_t>(rows.size()));
    for (const auto& row : rows) {
        const QJsonArray values = row.toArray();
        auto& out = cells.emplace_back();
        out.reserve(kSnapshotProperties.size());
        for (std::size_t i = 0; i < kSnapshotProperties.size(); ++i) {
            out.push_back(cellFromJson(values.at(static_cast<qsizetype>(i))));
        }
    }
    return std::make_pair(reply.at(0).toInt(), std::move(cells));
}

}  // namespace

struct DomBridge::PendingCall {
    bool answered = false;
    QVariant result;
};

DomSnapshot::DomSnapshot(QPointer<DomBridge> owner, unsigned documentGeneration, int snapshotId)
    : bridge(std::move(owner)), generation(documentGeneration), id(snapshotId) {
}

DomSnapshot::~DomSnapshot() {
    if (bridge) {
        bridge->releaseSnapshot(id);
    }
}

DomBridge::DomBridge(QWebEnginePage* page, QObject* parent) : QObject(parent), page_(page) {
    connect(page, &QWebEnginePage::loadFinished, this, [this] { stalled_ = false; });
}

DomBridge::~DomBridge() {
    if (decoder_.joinable()) {
        decoder_.join();
    }
}

int DomBridge::snapshotPropertyIndex(const std::string& member) {
    for (std::size_t i = 0; i < kSnapshotProperties.size(); ++i) {
        if (member == kSnapshotProperties[i]) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void DomBridge::abandonCalls() {
    ++generation_;
}

std::optional<QString> DomBridge::evaluateText(const char* body, QJsonArray args, int timeoutMs,
                                               unsigned generation, bool probe) {
    if (!page_ || generation != generation_ || (stalled_ && !probe)) {
        return std::nullopt;
    }
    QJsonArray drops;
    for (const int id : releasedSnapshots_) {
        drops.append(id);
    }
    releasedSnapshots_.clear();
    args.prepend(drops);
    const QString script = QString::fromLatin1(kPrelude) + QString::fromLatin1(body) +
                           QString::fromLatin1(kPostlude) + QLatin1Char('(') +
                           QString::fromUtf8(QJsonDocument(args).toJson(QJsonDocument::Compact)) +
                           QLatin1Char(')');

    // The answer may come after the deadline, when this frame is gone: it only ever touches the
    // shared record.
    auto call = std::make_shared<PendingCall>();
    ++roundTrips_;
    page_->runJavaScript(script, QWebEngineScript::ApplicationWorld, [call](const QVariant& result) {
        call->answered = true;
        call->result = result;
    });
    if (!call->answered && !waitUntil([&call] { return call->answered; }, timeoutMs, generation)) {
        return std::nullopt;  // this bridge went away while waiting
    }
    if (generation != generation_) {
        return std::nullopt;  // the document was left meanwhile: whatever came back is not wanted
    }
    if (!call->answered) {
        if (!stalled_) {
            qCWarning(logCategory(base::LogArea::Web)).noquote()
                << "renderer did not answer within" << timeoutMs
                << "ms:" << (page_ ? page_->url().toString() : QString());
        }
        stalled_ = true;
        return std::nullopt;
    }
    stalled_ = false;
    if (call->result.typeId() != QMetaType::QString) {
        return std::nullopt;  // the script threw or the page went away
    }
    return call->result.toString();
}

std::optional<QJsonValue> DomBridge::evaluate(const char* body, QJsonArray args, int timeoutMs,
                                              unsigned generation, bool probe) {
    const auto text = evaluateText(body, std::move(args), timeoutMs, generation, probe);
    if (!text) {
        return std::nullopt;
    }
    const QJsonDocument answer = QJsonDocument::fromJson(text->toUtf8());
    if (!answer.isArray() || answer.array().size() != 1) {
        return std::nullopt;
    }
    return answer.array().at(0);
}

std::shared_ptr<DomSnapshot> DomBridge::snapshot(const Text& tagName, unsigned generation) {
    QJsonArray properties;
    for (const char* property : kSnapshotProperties) {
        properties.append(QLatin1String(property));
    }
    const auto text = evaluateText(
        kSnapshotBody, {gbkToQString(tagName), properties, kMaxSnapshotText, kSnapshotTextBudget, kLongText},
        kSnapshotTimeoutMs, generation);
    if (!text) {
        return nullptr;
    }
    // Decoding the answer of a big page (megabytes of JSON, every text converted) would hold the UI
    // thread for a good part of a second: it runs on a thread of its own, the UI thread answering
    // meanwhile. An abandoned decode finishes on its own data and is joined with the next. A small
    // answer (the written poster block's links and images) is decoded here: a thread and its polled
    // wait would cost more than the decode.
    using Decoded = std::pair<int, std::vector<std::vector<DomSnapshot::Cell>>>;
    const auto snapshotOf = [this, generation](Decoded decoded) {
        auto result = std::make_shared<DomSnapshot>(this, generation, decoded.first);
        result->rows = std::move(decoded.second);
        return result;
    };
    constexpr qsizetype kDecodeHereBelow = qsizetype{64} * 1024;
    if (text->size() < kDecodeHereBelow) {
        auto decoded = decodeSnapshot(*text);
        return decoded ? snapshotOf(std::move(*decoded)) : nullptr;
    }
    if (decoder_.joinable()) {
        decoder_.join();
    }
    struct Decoding {
        std::atomic<bool> done{false};
        std::optional<Decoded> result;
    };
    auto decoding = std::make_shared<Decoding>();
    decoder_ = std::thread([decoding, answer = *text] {
        decoding->result = decodeSnapshot(answer);
        decoding->done.store(true, std::memory_order_release);
    });
    constexpr int kDecodePollMs = 5;
    const auto decoded = [&decoding] { return decoding->done.load(std::memory_order_acquire); };
    if (!waitUntil(decoded, kSnapshotTimeoutMs, generation, kDecodePollMs) || !decoded() ||
        generation != generation_ || !decoding->result) {
        return nullptr;
    }
    return snapshotOf(std::move(*decoding->result));
}

page::Value DomBridge::elementProperty(const DomSnapshot& snapshot, int index, const std::string& member) {
    const auto answer = evaluate(kPropertyBody, {snapshot.id, index, QString::fromStdString(member)},
                                 callTimeoutMs_, snapshot.generation);
    return answer ? valueFromJson(*answer) : page::Value{};
}

bool DomBridge::write(const Text& html, unsigned generation) {
    const auto answer = evaluate(kWriteBody, {gbkToQString(html)}, callTimeoutMs_, generation);
    if (!answer || !answer->toBool()) {
        return false;
    }
    emit documentWritten();
    return true;
}

bool DomBridge::ping(int timeoutMs) {
    return evaluate(kPingBody, {}, timeoutMs, generation_, /*probe=*/true).has_value();
}

bool DomBridge::waitUntil(const std::function<bool()>& done, int timeoutMs, unsigned generation, int pollMs) {
    const QPointer<DomBridge> self(this);
    ++depth_;
    // A click that starts another search abandons this generation, and the wait ends at once.
    waitHandlingEvents([&] { return !self.isNull() && !done() && generation == generation_; },
                       QDeadlineTimer(timeoutMs), pollMs);
    if (!self) {
        return false;
    }
    if (--depth_ == 0) {
        emit idle();
    }
    return true;
}

void DomBridge::releaseSnapshot(int id) {
    releasedSnapshots_.push_back(id);
}

}  // namespace velmora::app
