#include "game/effects/FXController.h"

#include "game/effects/SceneSingleton.h"

namespace game {

platform::Ref<FXController> FXController::Instance;

void FXController::awake() { claimSingleton(Instance, this); }

void FXController::onDestroy() {
    if (Instance.get() == this) Instance.reset();
}

}  // namespace game
