// @file The game's scene list: splash, "Menu", "Gameplay", each built by its builder.
#pragma once

namespace platform {
class SceneManager;
}

namespace game {

void registerScenes(platform::SceneManager& scenes);

}  // namespace game
