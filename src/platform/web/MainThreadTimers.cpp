// @file The web backend's timers: a page has no threads, so timers wait in a queue and fire in
// poll(), which the engine calls on the main thread once a frame.
#include <emscripten/emscripten.h>

#include <queue>

#include "platform/services/Log.h"
#include "platform/services/Timers.h"

namespace platform {

namespace {

class MainThreadTimerService final : public TimerService {
public:
    void schedule(std::chrono::milliseconds due, std::function<void()> callback) override {
        if (!callback) return;
        if (due.count() < 0) due = std::chrono::milliseconds(0);
        queue_.push({emscripten_get_now() + static_cast<double>(due.count()), next_++, std::move(callback)});
    }

    void poll() override {
        const double now = emscripten_get_now();
        // Only what was due on entry: a callback that schedules at zero delay fires next frame.
        std::vector<std::function<void()>> due;
        while (!queue_.empty() && queue_.top().at <= now) {
            due.push_back(std::move(const_cast<Entry&>(queue_.top()).fn));
            queue_.pop();
        }
        for (auto& fn : due) {
            try {
                fn();
            } catch (const std::exception& e) {
                log::errorf("Timer callback failed: {}", e.what());
            } catch (...) {
                log::error("Timer callback failed");
            }
        }
    }

    std::size_t pending() const override { return queue_.size(); }

private:
    struct Entry {
        double at;
        std::uint64_t order;  // equal due times fire in the order they were scheduled
        std::function<void()> fn;
        bool operator>(const Entry& o) const { return at != o.at ? at > o.at : order > o.order; }
    };
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue_;
    std::uint64_t next_ = 0;
};

}  // namespace

std::unique_ptr<TimerService> makeTimerService() { return std::make_unique<MainThreadTimerService>(); }

}  // namespace platform
