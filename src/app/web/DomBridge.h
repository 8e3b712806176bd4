#pragma once

// Reaches the live DOM of one Qt WebEngine page through JavaScript run in an isolated world, so that the
// page's own scripts (a replaced getElementsByTagName, window globals) cannot change what it reports.
// Calls are synchronous: each waits for its answer, up to a deadline, handling every event meanwhile (user
// input too, so the window answers during a long page walk). Each call names the document generation it
// was made for; once the view moves on (abandonCalls), a call in progress stops waiting and the later
// calls of that generation fail at once, so a walk over a page the user has left ends quickly and
// never touches the next page. A collection costs one round trip for a snapshot of its elements with
// their cheap properties; heavy properties come one round trip each, by position, when read.

#include <QJsonArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "page/Ports.h"
#include "text/Text.h"

class QWebEnginePage;

namespace velmora::app {

class DomBridge;

// The elements of one tag name under the body at the moment of the call, in document order. A row holds
// one cell per snapshot property; an empty cell means "read it from the browser when asked".
struct DomSnapshot {
    using Cell = std::optional<page::Value>;

    DomSnapshot(QPointer<DomBridge> owner, unsigned documentGeneration, int snapshotId);
    ~DomSnapshot();
    DomSnapshot(const DomSnapshot&) = delete;
    DomSnapshot& operator=(const DomSnapshot&) = delete;

    QPointer<DomBridge> bridge;
    unsigned generation;
    int id;
    std::vector<std::vector<Cell>> rows;
};

class DomBridge : public QObject {
    Q_OBJECT

public:
    explicit DomBridge(QWebEnginePage* page, QObject* parent = nullptr);
    // Waits for a snapshot still being decoded, if any.
    ~DomBridge() override;

    // The properties a snapshot carries, in cell order; -1 for any other member.
    static int snapshotPropertyIndex(const std::string& member);

    // The current document generation: what a walk starting now passes to its calls.
    unsigned generation() const { return generation_; }
    // The document the calls so far were made for is gone: a waiting call stops waiting, and every
    // later call made for an earlier generation fails at once.
    void abandonCalls();

    // Null when the document has no body, the browser did not answer or the generation is gone.
    std::shared_ptr<DomSnapshot> snapshot(const Text& tagName, unsigned generation);
    // A text or number property of a snapshot's element; empty when it has none.
    page::Value elementProperty(const DomSnapshot& snapshot, int index, const std::string& member);
    // document.write into the current document; true when the browser ran it.
    bool write(const Text& html, unsigned generation);
    // Whether the page's renderer answers within timeoutMs.
    bool ping(int timeoutMs);

    // The browser side may forget a snapshot; sent along with the next call.
    void releaseSnapshot(int id);

    // Number of runJavaScript round trips so far.
    int roundTrips() const { return roundTrips_; }
    // True while a call waits for its answer.
    bool busy() const { return depth_ > 0; }
    // A call went unanswered since the last load: the renderer may be hung.
    bool stalled() const { return stalled_; }
    void setCallTimeout(int timeoutMs) { callTimeoutMs_ = timeoutMs; }

signals:
    void documentWritten();
    // The outermost waiting call has returned.
    void idle();

private:
    struct PendingCall;

    // Waits until done() holds, the deadline passes or the generation is abandoned, handling events;
    // with pollMs, it looks at done() at least that often. False when this bridge was destroyed
    // meanwhile.
    bool waitUntil(const std::function<bool()>& done, int timeoutMs, unsigned generation, int pollMs = 0);
    // Runs body as function(g, args) in the isolated world; g is the bridge's own state there. The
    // answer is the JSON text of [result]. Nothing when the call failed, threw, timed out or was
    // abandoned.
    std::optional<QString> evaluateText(const char* body, QJsonArray args, int timeoutMs, unsigned generation,
                                        bool probe = false);
    // The same, with the result parsed.
    std::optional<QJsonValue> evaluate(const char* body, QJsonArray args, int timeoutMs, unsigned generation,
                                       bool probe = false);

    QPointer<QWebEnginePage> page_;
    unsigned generation_ = 1;
    int roundTrips_ = 0;
    int depth_ = 0;
    int callTimeoutMs_ = 3000;
    // Set when a call timed out: further calls fail at once instead of each waiting out its deadline,
    // until the renderer answers a ping or the page loads again.
    bool stalled_ = false;
    std::vector<int> releasedSnapshots_;
    // Decodes the last snapshot's answer off the UI thread; joined before the next one and at the end.
    std::thread decoder_;
};

}  // namespace velmora::app
