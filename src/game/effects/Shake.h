// @file A short sideways shake of its object ("no"): a decaying swing around wherever the object
// rests, written after the layout, so it also works on children of a layout group.
#pragma once

#include "platform/core/Component.h"

namespace game {

class Shake : public platform::Component {
public:
    float seconds = 0.45f;
    float amplitude = 22;
    float swingsPerSecond = 11;

    void Play();
    bool IsShaking() const { return age_ < seconds; }
    // The sideways offset at that age of a shake.
    static float offsetAt(float age, float seconds, float amplitude, float swingsPerSecond);

    void update() override;
    void layout() override;
    const char* typeName() const override { return "Shake"; }
    void dump(nlohmann::json& out) const override;

private:
    float age_ = 1e9f;
    bool written_ = false;
    float rest_ = 0;
    float lastWritten_ = 0;
};

}  // namespace game
