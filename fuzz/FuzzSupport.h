// Shared by the fuzz targets: a silent log, a headless engine when the code needs one, and a
// check that stops the run with a message libFuzzer keeps next to the crashing input.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "platform/core/Engine.h"
#include "platform/services/Log.h"

namespace fuzzing {

// Thousands of inputs a second each log their repairs; the lines would only slow the run.
inline void silenceLog() { platform::log::init({}, true); }

// One engine for the whole run: no window, no renderer, no network, settings in memory.
inline platform::Engine& engine() {
    static std::unique_ptr<platform::Engine> e = [] {
        platform::EngineOptions o;
        o.headless = true;
        o.withDisplay = false;
        o.memoryStore = true;
        o.quietLog = true;
        o.seed = 1;
        o.assetsDir = TQ_DEFAULT_ASSETS_DIR;
        o.fontsDir = TQ_DEFAULT_FONTS_DIR;
        o.dataDir = std::filesystem::temp_directory_path() / ("tq-fuzz-" + std::to_string(::getpid()));
        auto made = std::make_unique<platform::Engine>(o);
        silenceLog();
        return made;
    }();
    return *e;
}

[[noreturn]] inline void fail(const char* what, const char* file, int line) {
    std::fprintf(stderr, "fuzz check failed at %s:%d: %s\n", file, line, what);
    std::abort();
}

}  // namespace fuzzing

#define FUZZ_CHECK(cond) ((cond) ? (void)0 : ::fuzzing::fail(#cond, __FILE__, __LINE__))
