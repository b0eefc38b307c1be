// @file One-shot timers: a callback runs once after a delay, off the frame loop.
//
// The engine owns one TimerService. The desktop one serves every timer from a single thread
// with a queue ordered by due time, so a burst of timers costs no threads; a backend without
// threads can serve them between frames instead (poll()).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {

// The time the timer thread waits by. Tests drive a ManualTimerClock instead of waiting.
class TimerClock {
public:
    using Duration = std::chrono::nanoseconds;
    virtual ~TimerClock() = default;
    virtual Duration now() const = 0;
    // Waits on cv (lock held) until now() reaches deadline or cv is notified; spurious returns are fine.
    virtual void waitUntil(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, Duration deadline) = 0;
    // A waiting service registers how to wake it; advance() of a manual clock calls it.
    virtual int addWaker(std::function<void()>) { return 0; }
    virtual void removeWaker(int) {}
};

// The system's steady clock.
std::shared_ptr<TimerClock> steadyTimerClock();

// Stands still until advance(), which returns once every timer due by then has run.
class ManualTimerClock final : public TimerClock {
public:
    Duration now() const override;
    void waitUntil(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, Duration deadline) override;
    int addWaker(std::function<void()> waker) override;
    void removeWaker(int token) override;
    void advance(Duration by);

private:
    std::atomic<Duration::rep> now_{0};  // read by the timer thread under its own lock
    std::mutex mutex_;
    int nextToken_ = 1;
    std::vector<std::pair<int, std::function<void()>>> wakers_;
};

class TimerService {
public:
    virtual ~TimerService() = default;
    // Runs callback once, no sooner than `due` from now; a throwing callback is logged. Timers
    // still pending when the service ends never run.
    virtual void schedule(std::chrono::milliseconds due, std::function<void()> callback) = 0;
    // The engine calls this between frames; a threaded service has nothing to do here.
    virtual void poll() {}
    // Timers scheduled and not yet run.
    virtual std::size_t pending() const = 0;
};

// One worker thread for every timer, waiting by the given clock (the steady clock if null).
std::unique_ptr<TimerService> makeThreadTimerService(std::shared_ptr<TimerClock> clock = nullptr);

// The backend's service: the thread one on the desktop; on the web, where a page has no
// threads, one whose timers fire in poll(), on the main thread between frames.
std::unique_ptr<TimerService> makeTimerService();

}  // namespace platform
