// An engine asked for a window where no display can be opened says so and still shuts down cleanly.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/core/Engine.h"
#include "services_support.h"

namespace {

class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(NoDisplay, WindowedEngineWithoutADisplayReportsItAndRunsHeadless) {
    ScopedEnv driver("SDL_VIDEODRIVER", "x11");
    ScopedEnv display("DISPLAY", nullptr);
    ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
    tqtest::TempDir dir;
    platform::EngineOptions o = platform::EngineOptions::logicOnly();
    o.headless = false;
    o.dataDir = dir.path();

    platform::Engine engine(o);
    EXPECT_TRUE(engine.noDisplay());
    EXPECT_TRUE(engine.options().headless);
    engine.frame();  // the services are there
}

TEST(NoDisplay, HeadlessAndWorkingDisplaysAreNotReported) {
    for (bool headless : {true, false}) {
        ScopedEnv driver("SDL_VIDEODRIVER", "dummy");
        platform::EngineOptions o = platform::EngineOptions::logicOnly();
        o.headless = headless;
        platform::Engine engine(o);
        EXPECT_FALSE(engine.noDisplay()) << "headless " << headless;
    }
}

}  // namespace
