// @file Keeps one scene object for effects, with whatever the scene puts under it, across scenes.
#pragma once

#include "platform/core/Component.h"

namespace game {

class FXController : public platform::Component {
public:
    static platform::Ref<FXController> Instance;

    void awake() override;
    void onDestroy() override;
    const char* typeName() const override { return "FXController"; }
};

}  // namespace game
