// @file The names of the game's scenes, in the order of the scene list.
#pragma once

namespace game {

inline constexpr const char* kSplashScene = "Splash";  // position 0
inline constexpr const char* kMenuScene = "Menu";      // position 1
inline constexpr const char* kGameplayScene = "Gameplay";

}  // namespace game
