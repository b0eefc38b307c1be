// One-shot timers: one thread serves them all, in due order, by a clock a test moves by hand; a
// service without threads takes its due timers from the same queue in batches.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/services/TimerQueue.h"
#include "platform/services/Timers.h"
#include "services_support.h"

using namespace std::chrono_literals;

namespace {

std::size_t threadCount() {
    std::size_t n = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator("/proc/self/task")) ++n;
    return n;
}

struct TimerTest : ::testing::Test {
    std::shared_ptr<platform::ManualTimerClock> clock = std::make_shared<platform::ManualTimerClock>();
    std::unique_ptr<platform::TimerService> timers = platform::makeThreadTimerService(clock);
    std::mutex m;
    std::vector<std::string> fired;

    std::function<void()> record(std::string name) {
        return [this, name] {
            std::lock_guard lock(m);
            fired.push_back(name);
        };
    }
    std::vector<std::string> firedSoFar() {
        std::lock_guard lock(m);
        return fired;
    }
};

TEST_F(TimerTest, FiresAtItsDueTimeAndNotBefore) {
    timers->schedule(50ms, record("a"));
    clock->advance(49ms);
    EXPECT_TRUE(firedSoFar().empty()) << "a millisecond early";
    clock->advance(1ms);
    EXPECT_EQ(firedSoFar(), std::vector<std::string>{"a"});
    clock->advance(1000ms);
    EXPECT_EQ(firedSoFar().size(), 1u) << "one shot only";
    EXPECT_EQ(timers->pending(), 0u);
}

TEST_F(TimerTest, FiresInDueOrderThenInTheOrderScheduled) {
    timers->schedule(30ms, record("late"));
    timers->schedule(10ms, record("early"));
    timers->schedule(20ms, record("tie 1"));
    timers->schedule(20ms, record("tie 2"));
    timers->schedule(-5ms, record("negative counts as none"));
    EXPECT_EQ(timers->pending(), 5u);
    clock->advance(100ms);
    EXPECT_EQ(firedSoFar(), (std::vector<std::string>{"negative counts as none", "early", "tie 1", "tie 2", "late"}));
}

TEST_F(TimerTest, RunsOnItsOwnThreadAndCallbacksMayScheduleMore) {
    std::thread::id ranOn;
    timers->schedule(5ms, [&] {
        ranOn = std::this_thread::get_id();
        timers->schedule(5ms, record("second"));
    });
    clock->advance(5ms);
    EXPECT_NE(ranOn, std::thread::id{});
    EXPECT_NE(ranOn, std::this_thread::get_id());
    EXPECT_TRUE(firedSoFar().empty());
    clock->advance(5ms);
    EXPECT_EQ(firedSoFar(), std::vector<std::string>{"second"});
}

TEST_F(TimerTest, ABurstOfTimersStartsNoThreads) {
    const std::size_t before = threadCount();
    std::atomic<int> calls{0};
    for (int i = 0; i < 500; ++i) timers->schedule(std::chrono::milliseconds(i % 50), [&] { ++calls; });
    EXPECT_EQ(threadCount(), before);
    clock->advance(50ms);
    EXPECT_EQ(calls, 500);
}

TEST_F(TimerTest, AThrowingCallbackIsLoggedAndTheOthersStillFire) {
    tqtest::LogRecorder log;
    timers->schedule(1ms, [] { throw std::runtime_error("boom"); });
    timers->schedule(2ms, record("after"));
    clock->advance(2ms);
    EXPECT_TRUE(log.errorContains("Timer callback failed: boom"));
    EXPECT_EQ(firedSoFar(), std::vector<std::string>{"after"});
}

TEST_F(TimerTest, EndingTheServiceDropsPendingTimersWithoutWaitingForThem) {
    auto owned = std::make_shared<int>(1);
    timers->schedule(1h, [owned] {});
    EXPECT_EQ(owned.use_count(), 2);
    timers.reset();  // would hang here if it waited for the hour
    EXPECT_EQ(owned.use_count(), 1) << "what the dropped timer held is released";
    clock->advance(2h);  // no service left to wake
}

// The web's poll() fires one batch a frame: what was due on entry, in firing order.
TEST(TimerQueueBatch, TakesWhatIsDueInFiringOrderAndLeavesTheRest) {
    platform::TimerQueue queue;
    std::vector<std::string> fired;
    auto record = [&](std::string name) { return [&fired, name] { fired.push_back(name); }; };
    const auto t0 = std::chrono::nanoseconds(1s);
    queue.push(t0, 30ms, record("later"));
    queue.push(t0, 10ms, record("tie 1"));
    queue.push(t0, 10ms, record("tie 2"));
    queue.push(t0, -5ms, record("negative counts as none"));
    queue.push(t0, 0ms, nullptr);
    EXPECT_EQ(queue.size(), 4u) << "an empty callback is not queued";

    EXPECT_TRUE(queue.takeDue(t0 - 1ms).empty());
    for (auto& fn : queue.takeDue(t0 + 10ms)) fn();
    EXPECT_EQ(fired, (std::vector<std::string>{"negative counts as none", "tie 1", "tie 2"}));
    EXPECT_EQ(queue.nextDue(), t0 + 30ms);
    EXPECT_FALSE(queue.isDue(t0 + 29ms));
    EXPECT_EQ(queue.takeDue(t0 + 30ms).size(), 1u);
    EXPECT_EQ(queue.nextDue(), std::nullopt);
}

TEST(TimerSteadyClock, FiresAfterRealTime) {
    auto timers = platform::makeThreadTimerService();
    std::promise<void> done;
    const auto started = std::chrono::steady_clock::now();
    timers->schedule(20ms, [&] { done.set_value(); });
    ASSERT_EQ(done.get_future().wait_for(10s), std::future_status::ready);
    EXPECT_GE(std::chrono::steady_clock::now() - started, 20ms);
}

TEST(TimerEngine, TheEngineServesItsTimersFromTheServiceItWasGiven) {
    auto clock = std::make_shared<platform::ManualTimerClock>();
    auto opts = platform::EngineOptions::logicOnly();
    opts.makeTimers = [clock] { return platform::makeThreadTimerService(clock); };
    platform::Engine engine(opts);
    std::atomic<bool> fired{false};
    engine.timers().schedule(100ms, [&] { fired = true; });
    engine.frame();
    EXPECT_FALSE(fired);
    clock->advance(100ms);
    EXPECT_TRUE(fired);
}

}  // namespace
