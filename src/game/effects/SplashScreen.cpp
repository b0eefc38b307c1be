#include "game/effects/SplashScreen.h"

#include "platform/core/Engine.h"
#include "platform/core/Time.h"

namespace game {

void SplashScreen::update() {
    if (done) {
        if (!requested && platform::Engine::exists()) {
            requested = true;
            platform::Engine::current().scenes().loadSceneAsync(1);
        }
        return;
    }
    timer += platform::Time::deltaTime();
    if (timer >= time) done = true;
}

}  // namespace game
