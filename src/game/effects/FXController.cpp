#include "game/effects/FXController.h"

#include "game/common/SceneInstance.h"

namespace game {

platform::Ref<FXController> FXController::Instance;

void FXController::awake() { claimSingleton(Instance, this); }

void FXController::onDestroy() {
    if (Instance.get() == this) Instance.reset();
}

}  // namespace game
