// @file Opens and closes a hint button or panel with a smooth, swinging movement; bounces it now
// and then, and fades its image colour with the counter badge following.
#pragma once

#include "game/jobs/Job.h"
#include "platform/core/Component.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"

namespace game {

class HintButtonAnimation : public platform::Component {
public:
    float TransitionSpeed = 0.2f;
    float TransitionAmplitude = 25;
    float TransitionPeriod = 1;
    bool IsBounceEnabled = true;
    float BounceMaxAmplitude = 0.2f;
    float BounceSpeed = 15;
    float BounceFadeSpeed = 0.01f;
    float BounceMinPause = 5;
    float BounceMaxPause = 10;
    float ColorLerpSpeed = 0.2f;
    platform::Ref<platform::Image> Knob;
    platform::Ref<platform::Label> Text;
    platform::Color HINT_KNOB_COLOR{0, 0, 0, 0};
    platform::Vec3 START_POS{-80, 30, 0};
    platform::Vec3 END_POS{0, 0, 0};

    void ToggleWithDelay(float delay);
    void HideWithDelay(float delay);
    void SetSpriteColor(platform::Color newColor);
    bool isOpen() const { return IS_OPEN; }

    void start() override;
    void update() override;
    void onDestroy() override;
    const char* typeName() const override { return "HintButtonAnimation"; }

private:
    platform::Routine DelayCoroutine(float delay);
    platform::Routine OpenCloseCoroutine();
    platform::Routine ChangleColor(platform::Color newColor);

    float CurrentTransitionTime = 0;
    float BounceCurrentAmplitude = 0;
    float BounceCurrentPause = 0;
    platform::Vec3 CURRENT_START_POS{};
    platform::Vec3 CURRENT_END_POS{};
    platform::Vec3 START_SCALE{0, 0, 0};
    platform::Vec3 END_SCALE{1, 1, 1};
    platform::Vec3 CURRENT_START_SCALE{};
    platform::Vec3 CURRENT_END_SCALE{};
    platform::Vec3 CURRENT_ROTATION{};  // scratch copy of the scale for the bounce
    platform::Color CURRENT_START_COLOR{};
    platform::Color CURRENT_END_COLOR{};
    float CurrentColorLerpTime = 0;
    bool IS_OPEN = false;
    Job::Ptr AnimationJob;
    Job::Ptr ColorJob;
};

}  // namespace game
