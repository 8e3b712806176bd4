#pragma once

// The followed titles looked at again while the program runs: one round at a time on a thread of its
// own, each title in turn through FollowChecker (at most one request per second to the portal), each
// answer handed to the UI thread as it comes. A round ends early when the portal cannot be reached.
// stop() (the window's close) cancels the wait or transfer in progress and joins the thread at once.

#include <QByteArray>
#include <QObject>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "app/UiDispatcher.h"
#include "follow/FollowCheck.h"
#include "hosts/HostConfig.h"

namespace velmora::app {

class FollowWatcher : public QObject {
    Q_OBJECT

public:
    explicit FollowWatcher(QObject* parent = nullptr);
    ~FollowWatcher() override;
    FollowWatcher(const FollowWatcher&) = delete;
    FollowWatcher& operator=(const FollowWatcher&) = delete;

    struct Title {
        QByteArray title;  // GBK
        bool wantsPoster = false;
    };
    // Starts a round over titles against hosts; false (nothing started) while a round runs or after stop.
    bool check(std::vector<Title> titles, hosts::HostConfig hosts,
               std::chrono::milliseconds interval = follow::kRequestInterval);
    bool running() const { return running_; }
    void stop();

signals:
    // One title's answer: the episodes listed (only for a title whose list was read) and its poster's
    // bytes when asked for and fetched.
    void checked(const QByteArray& title, int episodes, const QByteArray& poster);
    // The round is over; unreachable: it stopped because the portal could not be reached.
    void roundEnded(bool unreachable);

private:
    std::shared_ptr<UiDispatcher> dispatcher_;
    std::shared_ptr<follow::FollowChecker> checker_;
    std::thread thread_;
    bool running_ = false;
    bool stopped_ = false;
};

}  // namespace velmora::app
