// The job scheduler: first-frame delay, kills, pause, children, delayed kill, the per-scene manager.
#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "effects_fixture.h"
#include "game/jobs/Job.h"
#include "game/jobs/JobManager.h"
#include "platform/core/Time.h"

using namespace game;
using platform::Routine;

namespace {

struct JobTest : fxtest::EngineFixture {
    std::vector<std::string> log;
    std::vector<bool> completions;

    // Logs "<name><step>" at each step, waiting one frame in between.
    Routine steps(std::string name, int count) {
        for (int i = 0; i < count; ++i) {
            log.push_back(name + std::to_string(i));
            co_yield platform::waitFrame();
        }
    }
    Routine waitsSeconds(float s) {
        log.push_back("before");
        co_yield platform::waitSeconds(s);
        log.push_back("after");
    }
    void listen(const Job::Ptr& job) {
        job->jobComplete.add([this](bool killed) { completions.push_back(killed); });
    }
};

TEST_F(JobTest, RoutineRunsOneFrameAfterMakeAndCompletesWithFalse) {
    auto job = Job::make(steps("a", 0));
    listen(job);
    EXPECT_TRUE(job->running());
    EXPECT_TRUE(completions.empty());
    frames(1);
    EXPECT_FALSE(job->running());
    EXPECT_EQ(completions, std::vector<bool>{false});
    frames(3);
    EXPECT_EQ(completions.size(), 1u);
}

TEST_F(JobTest, KillsTakeEffectAtTheDriversNextStep) {
    struct Case {
        const char* name;
        int framesBeforeKill;
        std::vector<std::string> logAfterKill;
    };
    // A routine of 5 steps, one frame each; killed after some frames.
    const Case cases[] = {
        {"made and killed in one frame", 0, {}},
        {"killed after two steps", 2, {"a0", "a1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        completions.clear();
        auto job = Job::make(steps("a", 5));
        listen(job);
        frames(c.framesBeforeKill);
        job->kill();
        EXPECT_FALSE(job->running());
        EXPECT_TRUE(completions.empty()) << "handlers wait for the driver";
        frames(1);
        EXPECT_EQ(completions, std::vector<bool>{true});
        frames(5);
        EXPECT_EQ(log, c.logAfterKill) << "a killed routine takes no further step";
        EXPECT_EQ(completions.size(), 1u);
        // killing an ended job changes nothing
        job->kill();
        frames(2);
        EXPECT_EQ(completions.size(), 1u);
    }
}

TEST_F(JobTest, KillDuringASecondsWaitIsSeenWhenTheWaitEnds) {
    auto job = Job::make(waitsSeconds(2.0f));
    listen(job);
    frames(2);
    ASSERT_EQ(log, std::vector<std::string>{"before"});
    job->kill();
    const float killedAt = platform::Time::time();
    const int taken = framesUntil([&] { return !completions.empty(); });
    ASSERT_GT(taken, 0);
    EXPECT_EQ(completions, std::vector<bool>{true});
    EXPECT_NEAR(platform::Time::time() - killedAt, 2.0f - 1.0f / 60, 1.5f / 60);
    EXPECT_EQ(log, std::vector<std::string>{"before"});
}

TEST_F(JobTest, PausedJobHoldsItsStepUntilUnpaused) {
    auto job = Job::make(steps("a", 5));
    listen(job);
    frames(2);
    job->pause();
    EXPECT_TRUE(job->paused());
    frames(10);
    EXPECT_EQ(log, (std::vector<std::string>{"a0", "a1"}));
    job->unpause();
    frames(1);
    EXPECT_EQ(log.back(), "a2");

    job->pause();
    frames(2);
    job->kill();
    EXPECT_FALSE(job->paused());
    frames(1);
    EXPECT_EQ(completions, std::vector<bool>{true});
    EXPECT_EQ(log.back(), "a2");
}

TEST_F(JobTest, ChildrenRunLastInFirstOutEachInTheFrameItsPredecessorEnded) {
    std::vector<long> frameOf;
    auto tagged = [&](std::string name) -> Routine {
        log.push_back(name);
        frameOf.push_back(platform::Time::frameCount());
        co_yield platform::waitFrame();
    };
    auto job = Job::make(tagged("body"));
    listen(job);
    auto a = job->createAndAddChildJob(tagged("A"));
    auto b = job->createAndAddChildJob(tagged("B"));
    EXPECT_FALSE(a->running()) << "a child is never started";
    frames(10);
    EXPECT_EQ(log, (std::vector<std::string>{"body", "B", "A"}));
    ASSERT_EQ(frameOf.size(), 3u);
    EXPECT_EQ(frameOf[1], frameOf[0] + 1);
    EXPECT_EQ(frameOf[2], frameOf[1] + 1);
    EXPECT_EQ(completions, std::vector<bool>{false});
}

TEST_F(JobTest, ChildAddedWhileTheBodyRunsIsPickedUp) {
    auto job = Job::make(steps("body", 3));
    frames(2);
    job->createAndAddChildJob(steps("late", 1));
    frames(6);
    EXPECT_EQ(log, (std::vector<std::string>{"body0", "body1", "body2", "late0"}));
}

TEST_F(JobTest, RemovingATwiceAddedChildRemovesBothAndKeepsTheOrder) {
    auto job = Job::make(steps("body", 1), false);
    auto a = Job::make(steps("A", 1), false);
    auto b = Job::make(steps("B", 1), false);
    auto c = Job::make(steps("C", 1), false);
    job->removeChildJob(a);  // no stack yet: nothing happens
    job->addChildJob(a);
    job->addChildJob(b);
    job->addChildJob(a);
    job->addChildJob(c);
    job->removeChildJob(a);
    EXPECT_EQ(job->childCount(), 2u);
    job->start();
    frames(8);
    EXPECT_EQ(log, (std::vector<std::string>{"body0", "C0", "B0"}));
}

TEST_F(JobTest, StartAsCoroutineResumesTheCallerWhenTheJobAndItsChildrenEnded) {
    auto inner = Job::make(steps("in", 2), false);
    inner->createAndAddChildJob(steps("child", 1));
    auto outer = [&]() -> Routine {
        log.push_back("outer-start");
        co_yield platform::waitFor(inner->startAsCoroutine());
        log.push_back("outer-end");
    };
    auto job = Job::make(outer());
    frames(10);
    EXPECT_EQ(log, (std::vector<std::string>{"outer-start", "in0", "in1", "child0", "outer-end"}));
    EXPECT_FALSE(job->running());
}

TEST_F(JobTest, HandlersCanBeRemovedByToken) {
    auto job = Job::make(steps("a", 1));
    int calls = 0;
    int token = job->jobComplete.add([&](bool) { ++calls; });
    listen(job);
    job->jobComplete.remove(token);
    frames(3);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(completions.size(), 1u);
}

TEST_F(JobTest, FailureInsideTheRoutineEndsTheDriverWithoutCompletion) {
    auto failing = []() -> Routine {
        co_yield platform::waitFrame();
        throw std::runtime_error("broken asset");
    };
    auto job = Job::make(failing());
    listen(job);
    frames(5);
    EXPECT_TRUE(completions.empty());
}

TEST(JobDelay, DelayedKillTruncatesToWholeMilliseconds) {
    EXPECT_EQ(Job::killDelayMilliseconds(0.25f), 250);
    EXPECT_EQ(Job::killDelayMilliseconds(0.0015f), 1);
    EXPECT_EQ(Job::killDelayMilliseconds(0.0f), 0);
    EXPECT_EQ(Job::killDelayMilliseconds(-1.0f), 0);
}

// The product is taken in single precision, as the delay itself is: 0.003 s waits 3 ms, not the
// 2 ms that a double product of the float nearest 0.003 truncates to (975 of the delays from 1 ms
// to 2 s used to wait 1 ms less).
TEST(JobDelay, DelayedKillMultipliesInSinglePrecision) {
    struct Case {
        float seconds;
        std::int64_t ms;
    };
    for (const Case& c : {Case{0.001f, 1}, Case{0.003f, 3}, Case{0.007f, 7}, Case{0.3f, 300}, Case{1.999f, 1999},
                          Case{0.251f, 250} /* the float product is 250.99998 */}) {
        EXPECT_EQ(Job::killDelayMilliseconds(c.seconds), c.ms) << c.seconds << " s";
    }
    int disagree = 0;
    for (int ms = 1; ms <= 2000; ++ms) {
        volatile float product = (static_cast<float>(ms) / 1000.0f) * 1000.0f;
        disagree += Job::killDelayMilliseconds(static_cast<float>(ms) / 1000.0f) != static_cast<std::int64_t>(product);
    }
    EXPECT_EQ(disagree, 0);
    EXPECT_EQ(Job::killDelayMilliseconds(std::numeric_limits<float>::infinity()),
              Job::killDelayMilliseconds(std::numeric_limits<float>::max()))
        << "an endless delay is the longest one, not undefined";
}

TEST_F(JobTest, DelayedKillEndsTheJobAfterTheDelay) {
    auto job = Job::make(steps("a", 100000));
    listen(job);
    job->kill(0.05f);
    frames(2);
    timerClock->advance(std::chrono::milliseconds(49));
    EXPECT_TRUE(job->running()) << "not before the delay";
    EXPECT_TRUE(completions.empty());
    timerClock->advance(std::chrono::milliseconds(1));
    EXPECT_FALSE(job->running());
    EXPECT_TRUE(job->wasKilled());
    EXPECT_TRUE(completions.empty()) << "the driver notices at its next step, on the main thread";
    frames(1);
    EXPECT_EQ(completions, std::vector<bool>{true});
}

TEST_F(JobTest, LateDelayedKillOfADroppedJobTouchesNoFreedMemory) {
    {
        auto job = Job::make(steps("a", 1));
        job->kill(0.02f);
    }
    frames(3);  // the job ended and its owner let go of it
    timerClock->advance(std::chrono::milliseconds(20));
    SUCCEED();  // under the sanitizers a use after free would fail here
}

TEST_F(JobTest, SceneChangeGivesANewManagerInTheNewScene) {
    JobManager* first = JobManager::instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->gameObject().name, "JobManager");
    EXPECT_EQ(JobManager::instance(), first);
    auto job = Job::make(steps("a", 100));
    listen(job);
    engine.scenes().loadScene(1);
    frames(2);
    EXPECT_TRUE(completions.empty()) << "drivers stop without completion with their scene";
    JobManager* second = JobManager::instance();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->gameObject().name, "JobManager");
    EXPECT_EQ(second->gameObject().scene(), engine.scenes().activeScene());
    auto next = Job::make(steps("b", 1));
    frames(2);
    EXPECT_EQ(log.back(), "b0");
}

}  // namespace
