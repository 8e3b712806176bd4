#pragma once

// The title that gains episodes while a portal runs, so that a client can notice a new episode: one
// more at every add(), and one more each interval when the growth was given one. Both sample portals
// can share one growth, so the title grows on both at once.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string_view>
#include <thread>

namespace velmora::portal {

// The growing title's id in both catalogues (雪原追光).
inline constexpr std::string_view kGrowingTitleId = "xueyuan";
// A portal left running for days stops growing here rather than serving ever longer pages.
inline constexpr int kMaxAddedEpisodes = 500;

class EpisodeGrowth {
public:
    // onAdded(added) runs after each new episode, on the thread that added it (the timer's or add()'s
    // caller). every == 0: episodes come only from add().
    explicit EpisodeGrowth(std::chrono::milliseconds every = {}, std::function<void(int)> onAdded = {});
    ~EpisodeGrowth();
    EpisodeGrowth(const EpisodeGrowth&) = delete;
    EpisodeGrowth& operator=(const EpisodeGrowth&) = delete;

    // One more episode; returns the episodes added so far. At kMaxAddedEpisodes nothing more is added.
    int add();
    int added() const;
    // Ends the timer and joins it. Called by the destructor.
    void stop();

private:
    void run(std::chrono::milliseconds every);

    mutable std::mutex mutex_;
    std::condition_variable stopping_;
    bool stopped_ = false;
    int added_ = 0;
    std::function<void(int)> onAdded_;
    std::thread timer_;
};

}  // namespace velmora::portal
