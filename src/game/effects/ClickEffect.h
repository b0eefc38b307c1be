// @file The look of a tap: a ring that widens and fades, then removes its object.
#pragma once

#include "platform/core/Component.h"

namespace game {

class ClickEffect : public platform::Component {
public:
    float lifetime = 0.35f;

    void update() override;
    const char* typeName() const override { return "ClickEffect"; }

private:
    float age_ = 0;
};

}  // namespace game
