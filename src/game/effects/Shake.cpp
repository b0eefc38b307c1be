#include "game/effects/Shake.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <numbers>

#include "platform/core/GameObject.h"
#include "platform/core/Time.h"

namespace game {

float Shake::offsetAt(float age, float seconds, float amplitude, float swingsPerSecond) {
    if (age < 0 || age >= seconds || seconds <= 0) return 0;
    const float fade = 1 - age / seconds;
    return amplitude * fade * fade * std::sin(2 * std::numbers::pi_v<float> * swingsPerSecond * age);
}

void Shake::Play() { age_ = 0; }

void Shake::update() {
    if (age_ < seconds) age_ += platform::Time::deltaTime();
}

void Shake::layout() {
    auto& o = gameObject();
    // Someone else placed the object since (a layout group, an animation): that is the rest.
    if (!written_ || o.localPosition.x != lastWritten_) rest_ = o.localPosition.x;
    if (!IsShaking() && !written_) return;
    o.localPosition.x = rest_ + offsetAt(age_, seconds, amplitude, swingsPerSecond);
    lastWritten_ = o.localPosition.x;
    written_ = IsShaking();
}

void Shake::dump(nlohmann::json& out) const { out["shaking"] = IsShaking(); }

}  // namespace game
