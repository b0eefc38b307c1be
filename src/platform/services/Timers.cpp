#include "platform/services/Timers.h"

#include <system_error>
#include <type_traits>
#include <thread>

#include "platform/services/Log.h"
#include "platform/services/TimerQueue.h"

namespace platform {

static_assert(std::is_same_v<TimerClock::Duration, TimerQueue::Duration>);

namespace {

class SteadyTimerClock final : public TimerClock {
public:
    Duration now() const override { return std::chrono::steady_clock::now().time_since_epoch(); }
    void waitUntil(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, Duration deadline) override {
        cv.wait_until(lock, std::chrono::steady_clock::time_point(
                                std::chrono::duration_cast<std::chrono::steady_clock::duration>(deadline)));
    }
};

class ThreadTimerService final : public TimerService {
public:
    explicit ThreadTimerService(std::shared_ptr<TimerClock> clock) : clock_(std::move(clock)) {
        try {
            thread_ = std::thread([this] { loop(); });
        } catch (const std::system_error& e) {
            log::errorf("Could not start the timer thread: {}; timers will not fire", e.what());
            return;
        }
        // Taking the lock orders the wake after the thread's look at the clock: no lost wake-up.
        // A moved clock returns once everything now due has run, so a test reads the outcome at once.
        waker_ = clock_->addWaker([this] {
            std::unique_lock lock(mutex_);
            wake_.notify_all();
            idle_.wait(lock, [this] { return stop_ || (!running_ && !due()); });
        });
    }

    ~ThreadTimerService() override {
        if (waker_) clock_->removeWaker(waker_);
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        idle_.notify_all();
        if (thread_.joinable()) thread_.join();
    }

    void schedule(std::chrono::milliseconds due, std::function<void()> callback) override {
        if (!callback) return;
        {
            std::lock_guard lock(mutex_);
            queue_.push(clock_->now(), due, std::move(callback));
        }
        wake_.notify_all();
    }

    std::size_t pending() const override {
        std::lock_guard lock(mutex_);
        return queue_.size() + (running_ ? 1 : 0);
    }

private:
    bool due() const { return queue_.isDue(clock_->now()); }

    void loop() {
        std::unique_lock lock(mutex_);
        while (!stop_) {
            auto fn = queue_.takeNext(clock_->now());
            if (!fn) {
                idle_.notify_all();
                if (auto at = queue_.nextDue()) clock_->waitUntil(wake_, lock, *at);
                else wake_.wait(lock);
                continue;
            }
            running_ = true;
            lock.unlock();
            runTimerCallback(fn);
            fn = nullptr;  // what the callback captured goes here, outside the lock
            lock.lock();
            running_ = false;
        }
    }

    std::shared_ptr<TimerClock> clock_;
    int waker_ = 0;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    TimerQueue queue_;
    bool running_ = false;
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace

std::shared_ptr<TimerClock> steadyTimerClock() { return std::make_shared<SteadyTimerClock>(); }

TimerClock::Duration ManualTimerClock::now() const { return Duration(now_.load()); }

void ManualTimerClock::waitUntil(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, Duration) {
    cv.wait(lock);
}

int ManualTimerClock::addWaker(std::function<void()> waker) {
    std::lock_guard lock(mutex_);
    wakers_.emplace_back(nextToken_, std::move(waker));
    return nextToken_++;
}

void ManualTimerClock::removeWaker(int token) {
    std::lock_guard lock(mutex_);
    std::erase_if(wakers_, [token](const auto& w) { return w.first == token; });
}

void ManualTimerClock::advance(Duration by) {
    // Wakers run under the clock's lock, so a service cannot end (and remove its waker) meanwhile.
    std::lock_guard lock(mutex_);
    now_ += by.count();
    for (auto& [token, wake] : wakers_) wake();
}

std::unique_ptr<TimerService> makeThreadTimerService(std::shared_ptr<TimerClock> clock) {
    return std::make_unique<ThreadTimerService>(clock ? std::move(clock) : steadyTimerClock());
}

}  // namespace platform
