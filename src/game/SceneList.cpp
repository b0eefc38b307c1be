#include "game/SceneList.h"

#include "game/scenes/GameplaySceneBuilder.h"
#include "platform/core/Scene.h"

namespace game {

void registerScenes(platform::SceneManager& scenes) {
    scenes.registerScene("Gameplay", [](platform::Scene& s) { GameplaySceneBuilder::build(s); });
}

}  // namespace game
