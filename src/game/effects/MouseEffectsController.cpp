#include "game/effects/MouseEffectsController.h"

#include "game/effects/SceneSingleton.h"
#include "platform/core/Engine.h"
#include "platform/core/Input.h"
#include "platform/services/Log.h"

namespace game {

platform::Ref<MouseEffectsController> MouseEffectsController::_instance;

MouseEffectsController* MouseEffectsController::Instance() {
    if (auto* live = _instance.get()) return live;
    if (!platform::Engine::exists()) return nullptr;
    _instance = platform::Engine::current().scenes().findObjectOfType<MouseEffectsController>();
    if (auto* found = _instance.get()) return found;
    // awake() of the new component stores it as the instance
    return platform::GameObject::createWith<MouseEffectsController>("MouseEffectsController");
}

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
