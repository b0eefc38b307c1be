#include "platform/services/OneShotTimer.h"

#include <exception>
#include <system_error>
#include <thread>

#include "platform/services/Log.h"

namespace platform {

void startOneShotTimer(std::chrono::milliseconds due, std::function<void()> callback) {
    if (!callback) return;
    if (due.count() < 0) due = std::chrono::milliseconds(0);
    try {
        std::thread([due, cb = std::move(callback)]() mutable {
            std::this_thread::sleep_for(due);
            try {
                cb();
            } catch (const std::exception& e) {
                log::errorf("Timer callback failed: {}", e.what());
            } catch (...) {
                log::error("Timer callback failed");
            }
        }).detach();
    } catch (const std::system_error& e) {
        log::errorf("Could not start a timer thread: {}", e.what());
    }
}

}  // namespace platform
