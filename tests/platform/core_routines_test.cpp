// Frame order and every kind of wait, on a headless engine with a fixed 1/60 s step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Engine.h"

using namespace platform;

namespace {

struct Host : Component {
    std::vector<std::string>* log = nullptr;
    void start() override { log->push_back("start"); }
    void update() override { log->push_back("update"); }
};

struct Routines : ::testing::Test {
    Engine engine{platform::EngineOptions::logicOnly()};
    std::vector<std::string> log;
    Host* host = nullptr;
    void SetUp() override {
        host = GameObject::createWith<Host>("host");
        host->log = &log;
    }
};

struct FakeOp : AsyncOperation {
    bool done = false;
    bool isDone() const override { return done; }
};

}  // namespace

TEST_F(Routines, FirstStepRunsAtOnceAndNextFrameWaitsOneFrame) {
    int steps = 0;
    auto r = [&]() -> Routine {
        ++steps;
        co_yield waitFrame();
        ++steps;
    };
    auto h = host->startRoutine(r());
    EXPECT_EQ(steps, 1);
    EXPECT_TRUE(h.running());
    engine.frame();
    EXPECT_EQ(steps, 2);
    EXPECT_FALSE(h.running());
}

TEST_F(Routines, FrameOrderStartUpdateRoutineEndOfFrame) {
    auto r = [&]() -> Routine {
        for (int i = 0; i < 2; ++i) {
            co_yield waitFrame();
            log.push_back("routine");
            co_yield waitEndOfFrame();
            log.push_back("end");
        }
    };
    host->startRoutine(r());
    engine.frame();
    engine.frame();
    std::vector<std::string> want{"start", "update", "routine", "end", "update", "routine", "end"};
    EXPECT_EQ(log, want);
}

TEST_F(Routines, EndOfFrameWaitResumesInTheSameFrame) {
    long resumedAt = -1;
    engine.frame();
    long startedAt = Time::frameCount();
    auto r = [&]() -> Routine {
        co_yield waitEndOfFrame();
        resumedAt = Time::frameCount();
    };
    host->startRoutine(r());
    EXPECT_EQ(resumedAt, -1);
    engine.frame();
    EXPECT_EQ(resumedAt, startedAt + 1);
}

TEST_F(Routines, SecondsWaitResumesInFirstFrameAtOrAfterDeadline) {
    // Step a fake clock around the boundary: nothing at 1.99 s, resumed at 2.0 s.
    double resumed = -1;
    auto r = [&]() -> Routine {
        co_yield waitSeconds(2.0f);
        resumed = engine.time().now();
    };
    host->startRoutine(r());
    for (int i = 0; i < 119; ++i) engine.frame();
    EXPECT_LT(resumed, 0) << "resumed early at " << engine.time().now();
    engine.frame();
    EXPECT_NEAR(resumed, 2.0, 1e-6);
}

TEST_F(Routines, ZeroSecondsStillWaitsForNextFrame) {
    bool after = false;
    auto r = [&]() -> Routine {
        co_yield waitSeconds(0);
        after = true;
    };
    host->startRoutine(r());
    EXPECT_FALSE(after);
    engine.frame();
    EXPECT_TRUE(after);
}

TEST_F(Routines, NestedRoutineRunsFirstStepAtOnceAndOuterWaitsForIt) {
    std::vector<std::string> seq;
    auto inner = [&]() -> Routine {
        seq.push_back("inner1");
        co_yield waitFrame();
        seq.push_back("inner2");
    };
    auto outer = [&]() -> Routine {
        seq.push_back("outer1");
        co_yield waitFor(inner());
        seq.push_back("outer2");
    };
    host->startRoutine(outer());
    EXPECT_EQ(seq, (std::vector<std::string>{"outer1", "inner1"}));
    engine.frame();
    EXPECT_EQ(seq, (std::vector<std::string>{"outer1", "inner1", "inner2", "outer2"}));
}

TEST_F(Routines, RoutineStartedInsideAnotherRunsFirstStepAtOnce) {
    std::vector<std::string> seq;
    auto child = [&]() -> Routine {
        seq.push_back("child");
        co_return;
    };
    auto parent = [&]() -> Routine {
        co_yield waitFrame();
        host->startRoutine(child());
        seq.push_back("parent-after-start");
    };
    host->startRoutine(parent());
    engine.frame();
    EXPECT_EQ(seq, (std::vector<std::string>{"child", "parent-after-start"}));
}

TEST_F(Routines, OperationWaitResumesWhenDone) {
    auto op = std::make_shared<FakeOp>();
    bool resumed = false;
    auto r = [&]() -> Routine {
        co_yield waitFor(op);
        resumed = true;
    };
    host->startRoutine(r());
    engine.frame();
    engine.frame();
    EXPECT_FALSE(resumed);
    op->done = true;
    engine.frame();
    EXPECT_TRUE(resumed);
}

TEST_F(Routines, RoutineEndsWithItsHost) {
    int steps = 0;
    auto r = [&]() -> Routine {
        for (;;) {
            ++steps;
            co_yield waitFrame();
        }
    };
    auto h = host->startRoutine(r());
    engine.frame();
    EXPECT_EQ(steps, 2);
    GameObject::destroy(&host->gameObject());
    engine.frame();
    EXPECT_EQ(steps, 2);
    EXPECT_FALSE(h.running());
    EXPECT_EQ(engine.routines().count(), 0u);
}

TEST_F(Routines, ExceptionEndsOnlyThatRoutine) {
    bool otherRan = false;
    auto bad = []() -> Routine {
        co_yield waitFrame();
        throw std::runtime_error("boom");
    };
    auto good = [&]() -> Routine {
        co_yield waitFrame();
        co_yield waitFrame();
        otherRan = true;
    };
    auto hb = host->startRoutine(bad());
    host->startRoutine(good());
    engine.frame();
    EXPECT_FALSE(hb.running());
    engine.frame();
    EXPECT_TRUE(otherRan);
}

TEST_F(Routines, HandSteppedRoutineYieldsItsWaits) {
    auto r = []() -> Routine {
        co_yield waitSeconds(1.5f);
        co_yield waitEndOfFrame();
    };
    Routine routine = r();
    ASSERT_TRUE(routine.step());
    EXPECT_EQ(routine.current().kind, Wait::Kind::Seconds);
    EXPECT_FLOAT_EQ(routine.current().seconds, 1.5f);
    ASSERT_TRUE(routine.step());
    EXPECT_EQ(routine.current().kind, Wait::Kind::EndOfFrame);
    EXPECT_FALSE(routine.step());
    EXPECT_TRUE(routine.done());
}

TEST_F(Routines, StoppedHandleEndsAtItsNextStep) {
    int steps = 0;
    auto r = [&]() -> Routine {
        for (;;) {
            ++steps;
            co_yield waitFrame();
        }
    };
    auto h = host->startRoutine(r());
    h.stop();
    engine.frame();
    EXPECT_EQ(steps, 1);
    EXPECT_FALSE(h.running());
}
