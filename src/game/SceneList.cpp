#include "game/SceneList.h"

#include "game/scenes/GameplaySceneBuilder.h"
#include "game/scenes/MenuSceneBuilder.h"
#include "game/scenes/SplashSceneBuilder.h"
#include "platform/core/Scene.h"

namespace game {

void registerScenes(platform::SceneManager& scenes) {
    scenes.registerScene("Splash", buildSplashScene);
    scenes.registerScene(MenuSceneBuilder::kSceneName, MenuSceneBuilder::build);
    scenes.registerScene("Gameplay", GameplaySceneBuilder::build);
}

}  // namespace game
