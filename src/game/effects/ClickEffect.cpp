#include "game/effects/ClickEffect.h"

#include "platform/core/GameObject.h"
#include "platform/core/Math.h"
#include "platform/core/Time.h"
#include "platform/ui/Image.h"

namespace game {

void ClickEffect::update() {
    age_ += platform::Time::deltaTime();
    const float t = lifetime > 0 ? std::min(age_ / lifetime, 1.0f) : 1.0f;
    const float c = platform::smoothStep5(t);
    auto& o = gameObject();
    o.localScale = {0.4f + 0.8f * c, 0.4f + 0.8f * c, 1};
    if (auto* img = getComponent<platform::Image>()) img->color.a = 1.0f - c;
    if (t >= 1.0f) platform::GameObject::destroy(&o);
}

}  // namespace game
