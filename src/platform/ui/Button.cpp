#include "platform/ui/Button.h"

#include <nlohmann/json.hpp>

#include "platform/services/Random.h"  // Engine.h names Random without declaring it
#include "platform/core/Engine.h"
#include "platform/ui/Image.h"

namespace platform {

namespace {
Color multiply(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }
}  // namespace

void Button::click() {
    if (!interactable || !isActiveAndEnabled()) return;
    onClick.invoke();
}

void Button::setTargetGraphic(Image* image) {
    restoreTint();
    target_.set(image);
    targetSet_ = true;
}

Image* Button::targetGraphic() const {
    if (targetSet_) return target_.get();
    return getComponent<Image>();
}

Color Button::currentTint() const {
    if (!interactable) return disabledColor;
    if (pressed_) return pressedColor;
    return normalColor;
}

void Button::restoreTint() {
    if (!savedColor_) return;
    Image* img = targetGraphic();
    // Game code that set a new colour in the meantime wins over the stale saved one.
    if (img && img->color == appliedColor_) img->color = *savedColor_;
    savedColor_.reset();
}

void Button::layout() {
    // A frame whose drawing was skipped leaves the tint applied; undo it before reapplying.
    restoreTint();
    // A release away from the button may never reach it; the held pointer is the truth.
    if (pressed_ && Engine::exists() && !Engine::current().input().pointerHeld()) pressed_ = false;
    Image* img = targetGraphic();
    if (!img) return;
    savedColor_ = img->color;
    appliedColor_ = multiply(img->color, currentTint());
    img->color = appliedColor_;
}

void Button::endChildren(Canvas&) { restoreTint(); }

void Button::onDestroy() { restoreTint(); }

bool Button::onPointerDown(Vec2) {
    pressed_ = interactable;
    return true;
}

bool Button::onPointerUp(Vec2) {
    pressed_ = false;
    return true;
}

bool Button::onPointerClick(Vec2) {
    pressed_ = false;
    click();
    return true;
}

void Button::dump(nlohmann::json& out) const { out["interactable"] = interactable; }

}  // namespace platform
