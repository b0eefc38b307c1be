// @file Shows what a hint button gained: when the stock on its badge goes up (a streak, a video),
// a "+N" rises over the button and the badge pulses, once the button is open to be seen.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace platform {
class Label;
class Image;
}  // namespace platform

namespace game {

class HintGainEffect : public platform::Component {
public:
    platform::Ref<platform::Label> Count;  // the badge's stock label
    platform::Ref<platform::Image> Knob;   // the badge, pulsed
    platform::Color GainColor{1, 0.82f, 0.4f, 1};
    float PulseSeconds = 0.9f;

    int PendingGain() const { return pending_; }
    void update() override;
    const char* typeName() const override { return "HintGainEffect"; }
    void dump(nlohmann::json& out) const override;

private:
    int shown_ = -1;  // the stock last seen on the badge; -1 before the first
    int pending_ = 0;
    float pulseAge_ = 1e9f;
};

}  // namespace game
