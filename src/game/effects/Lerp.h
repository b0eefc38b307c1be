// @file The one timed interpolation of the game: elapsed time capped at the duration, the quintic
// smooth step, one step per frame at the end of the frame.
#pragma once

#include <algorithm>
#include <utility>

#include "platform/core/Math.h"
#include "platform/core/Routine.h"
#include "platform/core/Time.h"

namespace game {

// Sets elapsed to 0, then each step advances it by the frame time (capped at duration) and calls
// apply(c, s) with c the clamped curve value and s the raw one, until elapsed reaches duration.
// A duration of 0 or less ends at the first step without calling apply. elapsed is the owner's
// field, so it must outlive the routine (owners kill their jobs when they are destroyed).
template <class Apply>
platform::Routine interpolate(float& elapsed, float duration, Apply apply) {
    elapsed = 0;
    while (elapsed < duration) {
        elapsed = std::min(elapsed + platform::Time::deltaTime(), duration);
        const float t = elapsed / duration;
        apply(platform::smoothStep5(t), platform::smoothStep5Raw(t));
        co_yield platform::waitEndOfFrame();
    }
}

}  // namespace game
