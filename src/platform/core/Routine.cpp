// @file Stepping routines by hand, and the wait instructions they yield.
#include "platform/core/Routine.h"

#include "platform/core/RoutineScheduler.h"

namespace platform {

bool Routine::step() {
    if (done()) return false;
    h_.resume();
    if (h_.promise().error) {
        auto e = std::exchange(h_.promise().error, nullptr);
        std::rethrow_exception(e);
    }
    return !h_.done();
}

bool RoutineHandle::running() const { return state_ && !state_->finished; }

void RoutineHandle::stop() {
    if (state_) state_->stopRequested = true;
}

Wait waitFrame() { return Wait{Wait::Kind::NextFrame}; }
Wait waitEndOfFrame() { return Wait{Wait::Kind::EndOfFrame}; }
Wait waitSeconds(float seconds) {
    Wait w{Wait::Kind::Seconds};
    w.seconds = seconds;
    return w;
}
Wait waitFor(Routine&& routine) {
    Wait w{Wait::Kind::Routine};
    w.routine = std::make_shared<Routine>(std::move(routine));
    return w;
}
Wait waitFor(RoutineHandle handle) {
    Wait w{Wait::Kind::Handle};
    w.handle = std::move(handle);
    return w;
}
Wait waitFor(std::shared_ptr<AsyncOperation> operation) {
    Wait w{Wait::Kind::Operation};
    w.operation = std::move(operation);
    return w;
}

}  // namespace platform
