// @file Component helpers that need the engine.
#include "platform/core/Component.h"

#include "platform/core/Engine.h"
#include "platform/services/Log.h"

namespace platform {

bool Component::isActiveAndEnabled() const {
    return !destroyed_ && enabled && owner_ && owner_->activeInHierarchy();
}

RoutineHandle Component::startRoutine(Routine routine) {
    return Engine::current().routines().start(this, std::move(routine));
}

void Component::stopRoutine(const RoutineHandle& handle) {
    RoutineHandle h = handle;
    h.stop();
}

void Component::stopAllRoutines() { Engine::current().routines().stopAll(this); }

}  // namespace platform

namespace platform {
void Component::invokeDestroyHook() {
    if (destroyHookRun_) return;
    destroyHookRun_ = true;
    destroyed_ = true;
    try {
        onDestroy();
    } catch (const std::exception& e) {
        log::errorf("onDestroy failed on {}: {}", owner_ ? owner_->path() : std::string("?"), e.what());
    }
}
}  // namespace platform
