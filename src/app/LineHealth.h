#pragma once

// The playback lines' health as the line window shows it: each line's service probed on a thread of its
// own, side by side, so a slow line holds back no other; each result reaches the UI thread as it comes.

#include <QObject>
#include <QStringList>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "app/UiDispatcher.h"
#include "http/CancelToken.h"

namespace velmora::app {

class LineHealth : public QObject {
    Q_OBJECT

public:
    // How long one line may take to answer before it counts as unavailable.
    static constexpr std::chrono::milliseconds kDefaultLimit{3000};

    explicit LineHealth(QObject* parent = nullptr, std::chrono::milliseconds limit = kDefaultLimit);
    // Cancels the probes still waiting and joins their threads, which the cancel ends at once.
    ~LineHealth() override;
    LineHealth(const LineHealth&) = delete;
    LineHealth& operator=(const LineHealth&) = delete;

    // Probes each address as it is (line i is addresses[i], its service root). A round still running is
    // cancelled first and what it still reports is dropped. UI thread only, as is every call here.
    void start(const QStringList& addresses);
    // Cancels the running round; it reports nothing more.
    void stop();

signals:
    // Once per line and round, on the UI thread, in the order the lines answer: the time until the
    // response head, or nullopt for a line that is not reachable.
    void lineProbed(int line, std::optional<int> milliseconds);

private:
    void report(std::uint64_t round, int line, std::optional<int> milliseconds);

    std::chrono::milliseconds limit_;
    std::uint64_t round_ = 0;
    // The running round's token; replaced, never reset, once its threads are joined.
    std::unique_ptr<http::CancelToken> cancel_;
    std::vector<std::thread> probes_;
    // The threads post through it; they are joined before it goes.
    UiDispatcher dispatcher_{this};
};

}  // namespace velmora::app
