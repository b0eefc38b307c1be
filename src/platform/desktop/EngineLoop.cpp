// @file The desktop backend's frame loop: frames until quit, then the quit hooks.
#include "platform/core/Engine.h"

namespace platform {

int Engine::run() {
    while (!quit_) frame();
    return finishRun();
}

}  // namespace platform
