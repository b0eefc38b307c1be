// Shared set-up for the timed-effect tests: a logic-only engine with one scene, frame stepping.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/services/Timers.h"

namespace fxtest {

struct EngineFixture : ::testing::Test {
    // Timers wait by this clock: a test moves it instead of sleeping.
    std::shared_ptr<platform::ManualTimerClock> timerClock = std::make_shared<platform::ManualTimerClock>();
    platform::Engine engine{options(timerClock)};

    static platform::EngineOptions options(std::shared_ptr<platform::ManualTimerClock> clock) {
        auto o = platform::EngineOptions::logicOnly();
        o.makeTimers = [clock] { return platform::makeThreadTimerService(clock); };
        return o;
    }
    std::vector<std::function<void(platform::InputFeed&)>> script;  // one entry per coming frame

    void SetUp() override {
        engine.scenes().registerScene("First", [](platform::Scene&) {});
        engine.scenes().registerScene("Second", [](platform::Scene&) {});
        engine.scenes().loadScene(0);
        engine.onCommandStep = [this](platform::Engine& e) {
            if (script.empty()) return;
            auto step = script.front();
            script.erase(script.begin());
            if (step) {
                platform::InputFeed feed(e.input());
                step(feed);
            }
        };
        engine.frame();
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.frame();
    }
    // Steps frames until pred holds, at most limit of them; returns the frames taken or -1.
    int framesUntil(const std::function<bool()>& pred, int limit = 2000) {
        for (int i = 1; i <= limit; ++i) {
            engine.frame();
            if (pred()) return i;
        }
        return -1;
    }
};

}  // namespace fxtest
