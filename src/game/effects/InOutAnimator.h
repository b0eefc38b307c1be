// @file Brings the whole gameplay screen in, and takes it apart again when the player leaves.
#pragma once

#include <memory>
#include <vector>

#include "game/effects/HintButtonAnimation.h"
#include "game/jobs/Job.h"
#include "game/text/TextDescriptionAnimator.h"
#include "game/text/TextTitleAnimator.h"
#include "platform/core/Component.h"
#include "platform/ui/VerticalLayoutGroup.h"

namespace game {

class InOutAnimator : public platform::Component {
public:
    platform::Ref<platform::VerticalLayoutGroup> Answers;
    std::weak_ptr<platform::GameObject> Mascot;
    std::weak_ptr<platform::GameObject> HintRaycastBlock;
    std::vector<platform::Ref<TextTitleAnimator>> AnswerButtonLabels;
    platform::Ref<TextTitleAnimator> TitleType;
    platform::Ref<TextDescriptionAnimator> Description;
    platform::Ref<HintButtonAnimation> HintConfirmation;
    platform::Ref<HintButtonAnimation> FeedbackBox;
    platform::Ref<HintButtonAnimation> GameOver;
    platform::Ref<HintButtonAnimation> Tutorial;
    std::vector<platform::Ref<HintButtonAnimation>> HintButtons;
    float TransitionSpeed = 0.2f;
    bool IS_ANIMATING = false;
    float START_ALPHA = 1;
    float END_ALPHA = 0.4f;

    void ToggleAnimation();
    bool isOpen() const { return IS_OPEN; }

    void start() override;
    void onDestroy() override;
    const char* typeName() const override { return "InOutAnimator"; }

private:
    bool IsButtonAnimationInProgress() const;
    platform::Routine ToggleEverything();
    platform::Routine AnswersMergeCoroutine();
    platform::Routine AnswersAndMascotDisappearCoroutine();
    void setMascotX(float x);
    static void setOpacity(platform::GameObject* root, float opacity);
    // Opacity of the second image under root (the first when there is only one).
    static float secondImageOpacity(platform::GameObject* root, float fallback);

    float CurrentTransitionTime = 0;
    bool IS_OPEN = true;
    float START_SPACING = 0;
    float END_SPACING = -370;  // until the scene starts: then minus an answer button's height
    float CURRENT_START_SPACING = 0;
    float CURRENT_END_SPACING = 0;
    bool IS_AnswersMergeCoroutine = false;
    float CURRENT_START_ALPHA = 0;
    float CURRENT_END_ALPHA = 0;
    float START_MASCOT = 0;
    float END_MASCOT = 0;
    float CURRENT_START_MASCOT = 0;
    float CURRENT_END_MASCOT = 0;
    float START_MASCOT_ALPHA = 1;
    float END_MASCOT_ALPHA = 0;
    float CURRENT_START_MASCOT_ALPHA = 0;
    float CURRENT_END_MASCOT_ALPHA = 0;
    float START_SCALE = 1;
    float END_SCALE = 0;
    float CURRENT_START_SCALE = 0;
    float CURRENT_END_SCALE = 0;
    bool IS_AnswersAndMascotDisappearCoroutine = false;
    Job::Ptr AnimationJob;
};

}  // namespace game
