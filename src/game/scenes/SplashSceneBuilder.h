// @file The splash scene: the logo for two seconds, and the scene-spanning sound and effects objects.
#pragma once

namespace platform {
class Scene;
}

namespace game {

void buildSplashScene(platform::Scene& scene);

}  // namespace game
