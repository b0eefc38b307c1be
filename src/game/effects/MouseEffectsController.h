// @file Spawns a small click effect wherever the player lifts a finger, in every scene.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"

namespace game {

class MouseEffectsController : public platform::Component {
public:
    platform::Prefab MouseClickPrefab;

    static MouseEffectsController* Instance();

    void awake() override;
    void update() override;
    void onDestroy() override;
    const char* typeName() const override { return "MouseEffectsController"; }

private:
    static platform::Ref<MouseEffectsController> _instance;
    bool missingPrefabLogged_ = false;
};

}  // namespace game
