#include "game/SceneList.h"

#include "platform/core/Scene.h"

namespace game {

void registerScenes(platform::SceneManager& /*scenes*/) {}

}  // namespace game
