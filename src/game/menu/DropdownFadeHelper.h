// @file Tells the suggestion form's animations whether the kind-of-work list is open: placed on
// the option list, which exists only while the list is open.
#pragma once

#include "platform/core/Component.h"

namespace platform {
class Animator;
}

namespace game {

class DropdownFadeHelper : public platform::Component {
public:
    platform::Ref<platform::Animator> SuggestInnerAnimations;
    bool IS_DROPDOWN_ACTIVE = false;

    void ToggleAnimeTypeInSuggest(bool new_IS_DROPDOWN_ACTIVE);

    void start() override;
    void onDestroy() override;
    const char* typeName() const override { return "DropdownFadeHelper"; }
};

}  // namespace game
