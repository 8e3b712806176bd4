#include "app/home/FollowWatcher.h"

#include <string>

namespace velmora::app {

FollowWatcher::FollowWatcher(QObject* parent)
    : QObject(parent), dispatcher_(std::make_shared<UiDispatcher>(this)) {
}

FollowWatcher::~FollowWatcher() {
    stop();
}

bool FollowWatcher::check(std::vector<Title> titles, hosts::HostConfig hosts,
                          std::chrono::milliseconds interval) {
    if (running_ || stopped_) {
        return false;
    }
    if (thread_.joinable()) {
        thread_.join();  // the last round has ended: its thread is leaving or gone
    }
    running_ = true;
    checker_ = std::make_shared<follow::FollowChecker>(std::move(hosts), follow::CheckNetwork{}, interval);
    thread_ = std::thread([checker = checker_, titles = std::move(titles), dispatcher = dispatcher_, this] {
        bool unreachable = false;
        for (const Title& title : titles) {
            const follow::TitleCheck result = checker->check(
                std::string(title.title.constData(), static_cast<std::size_t>(title.title.size())),
                title.wantsPoster);
            if (result.outcome == follow::CheckOutcome::Cancelled) {
                return;
            }
            if (result.outcome == follow::CheckOutcome::Unreachable) {
                unreachable = true;
                break;
            }
            const int episodes = result.outcome == follow::CheckOutcome::Listed ? result.episodes : -1;
            QByteArray poster(reinterpret_cast<const char*>(result.poster.data()),
                              static_cast<qsizetype>(result.poster.size()));
            dispatcher->post([this, name = title.title, episodes, poster = std::move(poster)] {
                emit checked(name, episodes, poster);
            });
        }
        dispatcher->post([this, unreachable] {
            running_ = false;
            emit roundEnded(unreachable);
        });
    });
    return true;
}

void FollowWatcher::stop() {
    stopped_ = true;
    dispatcher_->detach();
    if (checker_) {
        checker_->cancel();
    }
    if (thread_.joinable()) {
        thread_.join();
    }
    running_ = false;
}

}  // namespace velmora::app
