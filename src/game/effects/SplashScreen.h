// @file Shows the splash for a while, then asks once for the menu at position 1 of the scene list.
#pragma once

#include "platform/core/Component.h"

namespace game {

class SplashScreen : public platform::Component {
public:
    void update() override;
    const char* typeName() const override { return "SplashScreen"; }
    bool loadRequested() const { return requested_; }

private:
    float time_ = 2.0f;
    float timer_ = 0;
    bool done_ = false;
    bool requested_ = false;
};

}  // namespace game
