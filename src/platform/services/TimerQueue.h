// @file The queue behind every TimerService: one-shot callbacks ordered by due time. It keeps no
// lock and reads no clock: its service passes the time and serialises the calls.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <queue>
#include <vector>

namespace platform {

class TimerQueue {
public:
    using Duration = std::chrono::nanoseconds;

    // Due at now + due; a negative delay counts as none. An empty callback is not queued.
    void push(Duration now, std::chrono::milliseconds due, std::function<void()> callback);
    // The earliest timer if it is due by now, taken out of the queue; otherwise empty.
    std::function<void()> takeNext(Duration now);
    // Every timer due by now, in firing order: a callback run from the batch that schedules at
    // zero delay lands in the next batch, not this one.
    std::vector<std::function<void()>> takeDue(Duration now);
    bool isDue(Duration now) const { return !queue_.empty() && queue_.top().at <= now; }
    // When the earliest timer falls due.
    std::optional<Duration> nextDue() const;
    std::size_t size() const { return queue_.size(); }

private:
    struct Entry {
        Duration at;
        std::uint64_t order;  // equal due times fire in the order they were scheduled
        std::function<void()> fn;
        bool operator>(const Entry& o) const { return at != o.at ? at > o.at : order > o.order; }
    };
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue_;
    std::uint64_t next_ = 0;
};

// Runs a timer's callback; what it throws is logged and goes no further.
void runTimerCallback(const std::function<void()>& callback);

}  // namespace platform
