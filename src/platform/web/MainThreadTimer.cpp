// @file The web backend's one-shot timer: no threads on a page, so the callback runs on the
// main thread, from the browser's event loop between two frames.
#include <emscripten/eventloop.h>

#include <exception>
#include <memory>

#include "platform/services/Log.h"
#include "platform/services/OneShotTimer.h"

namespace platform {

void startOneShotTimer(std::chrono::milliseconds due, std::function<void()> callback) {
    if (!callback) return;
    if (due.count() < 0) due = std::chrono::milliseconds(0);
    auto* held = new std::function<void()>(std::move(callback));
    emscripten_set_timeout(
        [](void* arg) {
            std::unique_ptr<std::function<void()>> cb(static_cast<std::function<void()>*>(arg));
            try {
                (*cb)();
            } catch (const std::exception& e) {
                log::errorf("Timer callback failed: {}", e.what());
            } catch (...) {
                log::error("Timer callback failed");
            }
        },
        static_cast<double>(due.count()), held);
}

}  // namespace platform
