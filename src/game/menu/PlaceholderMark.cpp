#include "game/menu/PlaceholderMark.h"

#include "game/menu/MenuController.h"
#include "platform/ui/Label.h"

namespace game {

bool PlaceholderMark::IsMarked() const {
    auto* l = Placeholder.get();
    return l && l->color == MenuController::PLACEHOLDER_ERROR_COLOR;
}

void PlaceholderMark::layout() {
    if (auto* l = Placeholder.get()) l->opacity = IsMarked() ? 1.0f : RestOpacity;
}

}  // namespace game
