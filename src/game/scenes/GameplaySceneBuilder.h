// @file Builds the scene "Gameplay" in code: every element its controller drives, wired up.
#pragma once

namespace platform {
class Scene;
}

namespace game {

class GameplaySceneBuilder {
public:
    static void build(platform::Scene& scene);
};

}  // namespace game
