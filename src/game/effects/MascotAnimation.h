// @file Makes a mascot blink at random intervals through its animation state machine.
#pragma once

#include "platform/core/Component.h"
#include "platform/ui/Animator.h"

namespace game {

class MascotAnimation : public platform::Component {
public:
    float MIN_BLINK_DELAY = 4;
    float MAX_BLINK_DELAY = 10;

    void start() override;
    void update() override;
    const char* typeName() const override { return "MascotAnimation"; }

    float blinkDelay() const { return BLINK_DELAY; }
    float nextBlinkTime() const { return NEXT_BLINK_TIME; }

private:
    float BLINK_DELAY = 0;
    float PREVIOUS_BLINK_DELAY = 0;
    float NEXT_BLINK_TIME = 0;
    platform::Ref<platform::Animator> _Animator;
    bool missingAnimatorLogged_ = false;
};

}  // namespace game
