// @file Builds the scene "Menu": main screen, mascot, settings, suggestion form, review prompt.
#pragma once

namespace platform {
class Scene;
}

namespace game {

class MenuSceneBuilder {
public:
    static void build(platform::Scene& scene);
};

}  // namespace game
