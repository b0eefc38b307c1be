// @file Fades a scroll view's text out at an edge where more of it lies beyond: a band of the
// panel's colour, opaque at the edge and clear 40 px in, that shows as far as there is more.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace platform {
class ScrollView;
}

namespace game {

class EdgeFade : public platform::Component {
public:
    platform::Ref<platform::ScrollView> Scroll;
    bool AtTop = true;
    platform::Color Color{0, 0, 0, 1};
    int Steps = 20;

    // 0 with nothing beyond this edge, 1 once a band's height of text lies beyond it.
    float Strength() const;
    void render(platform::Canvas& canvas) override;
    const char* typeName() const override { return "EdgeFade"; }
    void dump(nlohmann::json& out) const override;
};

}  // namespace game
