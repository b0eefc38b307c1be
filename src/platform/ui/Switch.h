// @file A two-state toggle whose knob slides between its two ends.
#pragma once

#include "platform/core/Component.h"
#include "platform/ui/Event.h"

namespace platform {

class Switch : public Component {
public:
    // The designer's starting state: the knob rests there, no event.
    explicit Switch(bool on = false) : isOn_(on), knob_(on ? 1.0f : 0.0f), from_(knob_) {}

    bool isOn() const { return isOn_; }
    // Raises onValueChanged only when the state really changes; animates either way.
    void setIsOn(bool on);
    void setIsOnWithoutNotify(bool on);
    void toggle() { setIsOn(!isOn_); }

    Event<bool> onValueChanged;

    bool interactable = true;
    float transitionDuration = 0.25f;
    Color offColor{0.55f, 0.55f, 0.6f, 1};
    Color onColor{0.3f, 0.75f, 0.45f, 1};
    Color knobColor{1, 1, 1, 1};

    // Knob position: 0 at the off end, 1 at the on end.
    float knobPosition() const { return knob_; }
    bool isAnimating() const { return elapsed_ < transitionDuration; }

    void update() override;
    void render(Canvas& canvas) override;

    bool raycastTarget() const override { return true; }
    bool onPointerDown(Vec2) override { return true; }
    bool onPointerUp(Vec2) override { return true; }
    bool onPointerClick(Vec2) override;

    const char* typeName() const override { return "Switch"; }
    void dump(nlohmann::json& out) const override;

private:
    void animateTo(bool on);

    bool isOn_;
    float knob_;
    float from_;
    float elapsed_ = 1e9f;
};

}  // namespace platform
