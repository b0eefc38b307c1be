#include "game/menu/DropdownFadeHelper.h"

#include "platform/ui/Animator.h"

namespace game {

void DropdownFadeHelper::ToggleAnimeTypeInSuggest(bool new_IS_DROPDOWN_ACTIVE) {
    IS_DROPDOWN_ACTIVE = new_IS_DROPDOWN_ACTIVE;
    if (auto* animations = SuggestInnerAnimations.get()) animations->setBool("State", IS_DROPDOWN_ACTIVE);
}

void DropdownFadeHelper::start() { ToggleAnimeTypeInSuggest(IS_DROPDOWN_ACTIVE); }

void DropdownFadeHelper::onDestroy() { ToggleAnimeTypeInSuggest(false); }

}  // namespace game
