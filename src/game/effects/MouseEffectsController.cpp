#include "game/effects/MouseEffectsController.h"

#include "game/common/SceneInstance.h"
#include "platform/core/Input.h"
#include "platform/services/Log.h"

namespace game {

platform::Ref<MouseEffectsController> MouseEffectsController::_instance;

// A new one stores itself in awake() and survives scene changes.
MouseEffectsController* MouseEffectsController::Instance() { return findOrCreate(_instance, "MouseEffectsController"); }

void MouseEffectsController::awake() { claimSingleton(_instance, this); }

void MouseEffectsController::onDestroy() {
    if (_instance.get() == this) _instance.reset();
}

void MouseEffectsController::update() {
    if (!platform::Input::getMouseButtonUp(0)) return;
    if (!MouseClickPrefab) {
        if (!missingPrefabLogged_) {
            missingPrefabLogged_ = true;
            platform::log::error("The click effect has no object template; no effect is shown");
        }
        return;
    }
    platform::Vec2 world = platform::Camera::main().screenToWorldPoint(platform::Input::mousePosition());
    // A quarter unit above the tap point; the world's y grows downwards.
    world.y -= 0.25f;
    platform::GameObject* effect = platform::instantiate(MouseClickPrefab, "MouseClick", {0, 0, 10});
    effect->setWorldPosition(world);
    effect->localPosition.z = 10;
}

}  // namespace game
