#include "game/SceneList.h"

#include "game/scenes/PlaceholderMenuSceneBuilder.h"
#include "game/scenes/SplashSceneBuilder.h"
#include "platform/core/Scene.h"

namespace game {

void registerScenes(platform::SceneManager& scenes) {
    scenes.registerScene("Splash", buildSplashScene);
    scenes.registerScene("Menu", buildPlaceholderMenuScene);
}

}  // namespace game
