#include "game/effects/HintButtonAnimation.h"

#include <cmath>
#include <numbers>

#include "game/effects/Lerp.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/services/Random.h"

namespace game {

void HintButtonAnimation::start() {
    auto& o = gameObject();
    END_POS = o.localPosition;
    o.localPosition = START_POS;
    CURRENT_END_POS = END_POS;
    CURRENT_START_POS = START_POS;
    END_SCALE = o.localScale;
    o.localScale = START_SCALE;
    CURRENT_END_SCALE = END_SCALE;
    CURRENT_START_SCALE = START_SCALE;
    BounceCurrentAmplitude = BounceMaxAmplitude;
    BounceCurrentPause = platform::Random::range(BounceMinPause, BounceMaxPause);
}

void HintButtonAnimation::onDestroy() {
    if (AnimationJob) AnimationJob->kill();
    if (ColorJob) ColorJob->kill();
}

void HintButtonAnimation::ToggleWithDelay(float delay) {
    if (AnimationJob) AnimationJob->kill();
    IS_OPEN = !IS_OPEN;
    AnimationJob = Job::make(DelayCoroutine(delay));
}

void HintButtonAnimation::HideWithDelay(float delay) {
    if (AnimationJob) AnimationJob->kill();
    IS_OPEN = false;
    AnimationJob = Job::make(DelayCoroutine(delay));
}

platform::Routine HintButtonAnimation::DelayCoroutine(float delay) {
    co_yield platform::waitSeconds(delay);
    auto& o = gameObject();
    CURRENT_START_POS = o.localPosition;
    CURRENT_START_SCALE = o.localScale;
    CURRENT_END_POS = IS_OPEN ? END_POS : START_POS;
    CURRENT_END_SCALE = IS_OPEN ? END_SCALE : START_SCALE;
    // Stepped here rather than awaited, so that killing this job stops the movement too.
    platform::Routine move = OpenCloseCoroutine();
    while (move.step()) co_yield std::move(move.current());
}

platform::Routine HintButtonAnimation::OpenCloseCoroutine() {
    return interpolate(CurrentTransitionTime, TransitionSpeed, [this](float c, float s) {
        auto& o = gameObject();
        o.localPosition = CURRENT_START_POS + (CURRENT_END_POS - CURRENT_START_POS) * c;
        o.localScale = CURRENT_START_SCALE + (CURRENT_END_SCALE - CURRENT_START_SCALE) * c;
        // the swing uses the raw curve
        o.localPosition.x -= TransitionAmplitude * std::sin(std::numbers::pi_v<float> * TransitionPeriod * s);
    });
}

void HintButtonAnimation::update() {
    if (!IsBounceEnabled) return;
    auto& o = gameObject();
    if (BounceCurrentPause <= 0 && BounceCurrentAmplitude >= 0) {
        CURRENT_ROTATION = o.localScale;
        const float u = platform::Time::time() * BounceSpeed;
        const float r = std::clamp(u - 2.0f * std::floor(u / 2.0f), 0.0f, 2.0f);
        const float p = 1.0f - std::abs(r - 1.0f);
        CURRENT_ROTATION.y = 1.0f + BounceCurrentAmplitude * p * p * (3.0f - 2.0f * p);
        BounceCurrentAmplitude -= BounceMaxAmplitude * BounceFadeSpeed;
        o.localScale = CURRENT_ROTATION;
    } else if (BounceCurrentPause > 0) {
        BounceCurrentPause -= platform::Time::deltaTime();
    } else {
        BounceCurrentAmplitude = BounceMaxAmplitude;
        BounceCurrentPause = platform::Random::range(BounceMinPause, BounceMaxPause);
    }
}

void HintButtonAnimation::SetSpriteColor(platform::Color newColor) {
    if (ColorJob) ColorJob->kill();
    auto* knob = Knob.get();
    auto* text = Text.get();
    if (knob && text) {
        const float sq = newColor.r * newColor.r + newColor.g * newColor.g + newColor.b * newColor.b +
                         newColor.a * newColor.a;
        if (sq < 1e-10f || text->text() == "0") {
            knob->color = {0, 0, 0, 0};
            text->color = {0, 0, 0, 0};
        } else {
            knob->color = HINT_KNOB_COLOR;
            text->color = {1, 1, 1, 1};
        }
    }
    auto* image = getComponent<platform::Image>();
    CURRENT_START_COLOR = image ? image->color : newColor;
    CURRENT_END_COLOR = newColor;
    ColorJob = Job::make(ChangleColor(newColor));
}

platform::Routine HintButtonAnimation::ChangleColor(platform::Color /*newColor: the fields are read*/) {
    return interpolate(CurrentColorLerpTime, ColorLerpSpeed, [this](float c, float) {
        if (auto* image = getComponent<platform::Image>())
            image->color = platform::Color::lerp(CURRENT_START_COLOR, CURRENT_END_COLOR, c);
    });
}

}  // namespace game
