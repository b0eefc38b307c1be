// @file The web backend's frame loop: the browser calls a frame on each animation frame, since
// a page that loops never draws. A page cannot end either, so a quit is handled and the game
// runs on: the player's quit leaves the page (as far as the browser lets it), a script's quit
// only ends the script.
#include <emscripten/emscripten.h>

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/services/Log.h"
#include "platform/services/SettingsStore.h"
#include "platform/web/WebBridge.h"

namespace platform {

int Engine::run() {
    struct Loop {
        Engine* engine;
        double last = 0;
    };
    static Loop loop{this};
    loop.engine = this;
    auto tick = [](void* arg) {
        auto& l = *static_cast<Loop*>(arg);
        Engine& e = *l.engine;
        const double now = emscripten_get_now();
        const double target = 1.0 / std::max(1, e.time_.targetFps());
        const double elapsed = l.last == 0 ? target : (now - l.last) / 1000.0;
        // A 120 Hz screen asks twice as often as the game draws.
        if (elapsed < target * 0.8) return;
        l.last = now;
        const double start = emscripten_get_now();
        e.frame(std::min(elapsed, Time::kMaxFrameTime));
        web::frameDone(emscripten_get_now() - start);
        if (e.quit_) {
            e.quit_ = false;
            if (e.settings_) e.settings_->commit();
            if (!web::scriptQuit(e.exitStatus_)) {
                log::info("Quit: a page cannot close itself; leaving it for the previous one");
                web::leavePage();
            }
        }
        web::afterFrame(e);
    };
    // Never returns: main's objects (this engine among them) stay alive for the page's life.
    emscripten_set_main_loop_arg(tick, &loop, 0, 1);
    return 0;
}

}  // namespace platform
