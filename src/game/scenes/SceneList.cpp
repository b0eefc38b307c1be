#include "game/scenes/SceneList.h"

#include "game/scenes/GameplaySceneBuilder.h"
#include "game/scenes/MenuSceneBuilder.h"
#include "game/scenes/SceneNames.h"
#include "game/scenes/SplashSceneBuilder.h"
#include "platform/core/Scene.h"

namespace game {

void registerScenes(platform::SceneManager& scenes) {
    scenes.registerScene(kSplashScene, buildSplashScene);
    scenes.registerScene(kMenuScene, MenuSceneBuilder::build);
    scenes.registerScene(kGameplayScene, GameplaySceneBuilder::build);
}

}  // namespace game
