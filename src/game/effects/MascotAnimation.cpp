#include "game/effects/MascotAnimation.h"

#include "platform/core/Time.h"
#include "platform/services/Log.h"
#include "platform/services/Random.h"

namespace game {

namespace {
// Equal draws of a float range are rare; this only bounds a range too narrow to hold two values.
constexpr int kMaxRedraws = 32;
}  // namespace

void MascotAnimation::start() {
    _Animator = getComponent<platform::Animator>();
    if (!_Animator && !missingAnimatorLogged_) {
        missingAnimatorLogged_ = true;
        platform::log::errorf("Mascot '{}' has no animation state machine; it will not blink", gameObject().name);
    }
}

void MascotAnimation::update() {
    const float now = platform::Time::timeSinceLevelLoad();
    if (!(now > NEXT_BLINK_TIME)) return;
    PREVIOUS_BLINK_DELAY = BLINK_DELAY;
    NEXT_BLINK_TIME = now + BLINK_DELAY;
    const bool twice = platform::Random::range(0, 5) == 0;
    if (auto* animator = _Animator.get()) animator->setTrigger(twice ? "Blink Twice" : "Blink Once");
    const float lo = std::min(MIN_BLINK_DELAY, MAX_BLINK_DELAY);
    const float hi = std::max(MIN_BLINK_DELAY, MAX_BLINK_DELAY);
    BLINK_DELAY = platform::Random::range(lo, hi);
    // With equal ends there is no other value to draw: the interval simply repeats.
    if (lo == hi) return;
    for (int i = 0; i < kMaxRedraws && BLINK_DELAY == PREVIOUS_BLINK_DELAY; ++i)
        BLINK_DELAY = platform::Random::range(lo, hi);
}

}  // namespace game
