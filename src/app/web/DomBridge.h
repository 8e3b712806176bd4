#pragma once

// Reaches the live DOM of one Qt WebEngine page through JavaScript run in an isolated world, so that the
// page's own scripts (a replaced getElementsByTagName, window globals) cannot change what it reports.
// Calls are synchronous: each waits for its answer handling events but not user input, up to a
// deadline. A collection costs one round trip for a snapshot of its elements with their cheap
// properties; heavy properties come one round trip each, by position, when read.

#include <QJsonArray>
#include <QObject>
#include <QPointer>
#include <memory>
#include <optional>
#include <string>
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

    DomSnapshot(QPointer<DomBridge> owner, int snapshotId);
    ~DomSnapshot();
    DomSnapshot(const DomSnapshot&) = delete;
    DomSnapshot& operator=(const DomSnapshot&) = delete;

    QPointer<DomBridge> bridge;
    int id;
    std::vector<std::vector<Cell>> rows;
};

class DomBridge : public QObject {
    Q_OBJECT

public:
    explicit DomBridge(QWebEnginePage* page, QObject* parent = nullptr);

    // The properties a snapshot carries, in cell order; -1 for any other member.
    static int snapshotPropertyIndex(const std::string& member);

    // Null when the document has no body or the browser did not answer.
    std::shared_ptr<DomSnapshot> snapshot(const Text& tagName);
    // A text or number property of a snapshot's element; empty when it has none.
    page::Value elementProperty(const DomSnapshot& snapshot, int index, const std::string& member);
    // document.write into the current document; true when the browser ran it.
    bool write(const Text& html);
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

    // Waits for the answer until the deadline, handling events but not user input. False when this
    // bridge was destroyed meanwhile.
    bool waitFor(const PendingCall& call, int timeoutMs);
    // Runs body as function(g, args) in the isolated world; g is the bridge's own state there. The body's
    // result comes back as JSON. Nothing when the call failed, threw or timed out.
    std::optional<QJsonValue> evaluate(const char* body, QJsonArray args, int timeoutMs, bool probe = false);

    QPointer<QWebEnginePage> page_;
    int roundTrips_ = 0;
    int depth_ = 0;
    int callTimeoutMs_ = 3000;
    // Set when a call timed out: further calls fail at once instead of each waiting out its deadline,
    // until the renderer answers a ping or the page loads again.
    bool stalled_ = false;
    std::vector<int> releasedSnapshots_;
};

}  // namespace velmora::app
