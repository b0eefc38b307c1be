// @file The engine clock and its static views.
#include "platform/core/Time.h"

#include "platform/core/Engine.h"

namespace platform {

void Time::beginFrame(double dt) {
    dt_ = dt;
    now_ += dt;
    ++frame_;
}

float Time::deltaTime() { return static_cast<float>(Engine::current().time().dt()); }
float Time::time() { return static_cast<float>(Engine::current().time().now()); }
float Time::timeSinceLevelLoad() { return static_cast<float>(Engine::current().time().sinceLevelLoad()); }
long Time::frameCount() { return Engine::current().time().frame(); }
void Time::setTargetFrameRate(int fps) { Engine::current().time().setTargetFps(fps); }
int Time::targetFrameRate() { return Engine::current().time().targetFps(); }

}  // namespace platform
