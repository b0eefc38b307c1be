#include "platform/services/TimerQueue.h"

#include <exception>

#include "platform/services/Log.h"

namespace platform {

void TimerQueue::push(Duration now, std::chrono::milliseconds due, std::function<void()> callback) {
    if (!callback) return;
    if (due.count() < 0) due = std::chrono::milliseconds(0);
    queue_.push({now + due, next_++, std::move(callback)});
}

std::function<void()> TimerQueue::takeNext(Duration now) {
    if (!isDue(now)) return {};
    // top() is const only to guard the order, which moving the callback out leaves as it is.
    auto fn = std::move(const_cast<Entry&>(queue_.top()).fn);
    queue_.pop();
    return fn;
}

std::vector<std::function<void()>> TimerQueue::takeDue(Duration now) {
    std::vector<std::function<void()>> due;
    while (auto fn = takeNext(now)) due.push_back(std::move(fn));
    return due;
}

std::optional<TimerQueue::Duration> TimerQueue::nextDue() const {
    if (queue_.empty()) return std::nullopt;
    return queue_.top().at;
}

void runTimerCallback(const std::function<void()>& callback) {
    try {
        callback();
    } catch (const std::exception& e) {
        log::errorf("Timer callback failed: {}", e.what());
    } catch (...) {
        log::error("Timer callback failed");
    }
}

}  // namespace platform
