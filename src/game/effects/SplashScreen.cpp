#include "game/effects/SplashScreen.h"

#include "platform/core/Engine.h"
#include "platform/core/Time.h"

namespace game {

void SplashScreen::update() {
    if (done_) {
        if (!requested_ && platform::Engine::exists()) {
            requested_ = true;
            platform::Engine::current().scenes().loadSceneAsync(1);
        }
        return;
    }
    timer_ += platform::Time::deltaTime();
    if (timer_ >= time_) done_ = true;
}

}  // namespace game
