// @file A short word that rises from a spot and fades ("+2" over a hint, "Forgiven" over an
// answer), then removes its object.
#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace platform {
class GameObject;
}

namespace game {

class FloatingText : public platform::Component {
public:
    float seconds = 1.1f;
    float rise = 110;

    // A new child of parent at pos (parent's units), drawn above its siblings.
    static FloatingText* Spawn(platform::GameObject& parent, const std::string& text, platform::Vec3 pos,
                               platform::Color colour, float fontSize, platform::Vec2 box = {420, 90});

    void update() override;
    const char* typeName() const override { return "FloatingText"; }

private:
    float age_ = 0;
    float startY_ = 0;
    bool started_ = false;
};

}  // namespace game
