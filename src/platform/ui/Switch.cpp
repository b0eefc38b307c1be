#include "platform/ui/Switch.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/core/Time.h"
#include "platform/render/Canvas.h"

namespace platform {

void Switch::setIsOn(bool on) {
    if (on == isOn_) return;
    setIsOnWithoutNotify(on);
    onValueChanged.invoke(on);
}

void Switch::setIsOnWithoutNotify(bool on) {
    if (on == isOn_) return;
    isOn_ = on;
    animateTo(on);
}

void Switch::animateTo(bool) {
    // Starts from wherever the knob is, so a flip mid-slide turns back smoothly.
    from_ = knob_;
    elapsed_ = 0;
}

void Switch::update() {
    if (!isAnimating()) return;
    elapsed_ = std::min(elapsed_ + Time::deltaTime(), transitionDuration);
    float t = transitionDuration > 0 ? elapsed_ / transitionDuration : 1.0f;
    float target = isOn_ ? 1.0f : 0.0f;
    knob_ = from_ + (target - from_) * smoothStep5(t);
    if (!isAnimating()) knob_ = target;
}

bool Switch::onPointerClick(Vec2) {
    if (interactable) toggle();
    return true;
}

void Switch::render(Canvas& canvas) {
    Rect r = gameObject().worldRect();
    if (r.w <= 0 || r.h <= 0) return;
    float radius = r.h * 0.5f;
    Color track = Color::lerp(offColor, onColor, knob_);
    if (!interactable) track.a *= 0.5f;
    canvas.fillRect(r, track, radius);
    float inset = std::max(2.0f, r.h * 0.08f);
    float d = r.h - 2 * inset;
    float travel = std::max(0.0f, r.w - 2 * inset - d);
    Rect knob{r.x + inset + travel * knob_, r.y + inset, d, d};
    canvas.fillRect(knob, knobColor, d * 0.5f);
}

void Switch::dump(nlohmann::json& out) const { out["isOn"] = isOn_; }

}  // namespace platform
