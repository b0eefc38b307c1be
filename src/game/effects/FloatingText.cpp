#include "game/effects/FloatingText.h"

#include <algorithm>

#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/ui/Label.h"

namespace game {

FloatingText* FloatingText::Spawn(platform::GameObject& parent, const std::string& text, platform::Vec3 pos,
                                  platform::Color colour, float fontSize, platform::Vec2 box) {
    auto* o = parent.addChild("FloatingText");
    o->localPosition = pos;
    o->size = box;
    auto* l = o->addComponent<platform::Label>();
    l->fontSize = fontSize;
    l->bold = true;
    l->color = colour;
    l->align = platform::Label::Align::Center;
    l->valign = platform::Label::VAlign::Middle;
    l->wrap = false;
    l->setText(text);
    o->setAsLastSibling();
    return o->addComponent<FloatingText>();
}

void FloatingText::update() {
    auto& o = gameObject();
    if (!started_) {
        started_ = true;
        startY_ = o.localPosition.y;
    }
    age_ += platform::Time::deltaTime();
    const float t = seconds > 0 ? std::min(age_ / seconds, 1.0f) : 1.0f;
    o.localPosition.y = startY_ - rise * platform::smoothStep5(t);
    // Full strength for the first half, then gone.
    if (auto* l = getComponent<platform::Label>()) l->opacity = t < 0.5f ? 1.0f : 1.0f - platform::smoothStep5((t - 0.5f) * 2);
    if (t >= 1.0f) platform::GameObject::destroy(&o);
}

}  // namespace game
