// @file A stand-in "Menu" until the menu screens exist: the two mascots, blinking and swaying.
#pragma once

namespace platform {
class Scene;
}

namespace game {

void buildPlaceholderMenuScene(platform::Scene& scene);

}  // namespace game
