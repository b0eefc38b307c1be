#include "game/effects/InOutAnimator.h"

#include "game/effects/Lerp.h"
#include "platform/core/GameObject.h"
#include "platform/services/Log.h"
#include "platform/ui/Image.h"

namespace game {

void InOutAnimator::setOpacity(platform::GameObject* root, float opacity) {
    if (!root) return;
    std::vector<platform::Image*> images;
    root->getComponentsInChildren<platform::Image>(images, true);
    for (auto* img : images) img->color = {1, 1, 1, opacity};
}

float InOutAnimator::secondImageOpacity(platform::GameObject* root, float fallback) {
    if (!root) return fallback;
    std::vector<platform::Image*> images;
    root->getComponentsInChildren<platform::Image>(images, true);
    if (images.size() >= 2) return images[1]->color.a;
    if (!images.empty()) return images[0]->color.a;
    return fallback;
}

void InOutAnimator::setMascotX(float x) {
    auto mascot = Mascot.lock();
    if (!mascot) return;
    mascot->localPosition.x = x;
    if (auto block = HintRaycastBlock.lock()) block->localPosition = mascot->localPosition;
}

void InOutAnimator::start() {
    auto* answers = Answers.get();
    auto mascot = Mascot.lock();
    if (!answers || !mascot) {
        platform::log::errorf("Screen transition on '{}' lacks its answer block or mascot", gameObject().name);
        return;
    }
    START_SPACING = CURRENT_START_SPACING = answers->spacing;
    // Taken apart the buttons meet in one place: each moves up by its height plus the spacing, so
    // the spacing is minus a button's height (the -370 of the first design fits 370-high buttons
    // only; 128-high ones ended 242 apart over the description card).
    for (auto& child : answers->gameObject().children()) {
        if (!child->activeSelf() || child->size.y <= 0) continue;
        END_SPACING = -child->size.y;
        break;
    }
    CURRENT_END_SPACING = END_SPACING;
    CURRENT_START_ALPHA = START_ALPHA;
    CURRENT_END_ALPHA = END_ALPHA;
    CURRENT_START_MASCOT_ALPHA = START_MASCOT_ALPHA;
    CURRENT_END_MASCOT_ALPHA = END_MASCOT_ALPHA;
    CURRENT_START_SCALE = START_SCALE;
    CURRENT_END_SCALE = END_SCALE;
    START_MASCOT = CURRENT_START_MASCOT = mascot->localPosition.x;
    END_MASCOT = CURRENT_END_MASCOT = START_MASCOT - answers->gameObject().size.x;
    setMascotX(END_MASCOT);
    answers->spacing = END_SPACING;
    setOpacity(&answers->gameObject(), END_ALPHA);
    setOpacity(mascot.get(), END_MASCOT_ALPHA);
    answers->gameObject().localScale = {END_SCALE, 1, 1};
}

void InOutAnimator::onDestroy() {
    if (AnimationJob) AnimationJob->kill();
}

void InOutAnimator::ToggleAnimation() {
    IS_ANIMATING = true;
    if (AnimationJob) AnimationJob->kill();
    IS_AnswersMergeCoroutine = false;
    IS_AnswersAndMascotDisappearCoroutine = false;
    IS_OPEN = !IS_OPEN;
    auto* answers = Answers.get();
    auto mascot = Mascot.lock();
    if (answers) {
        CURRENT_START_SPACING = answers->spacing;
        CURRENT_START_ALPHA = secondImageOpacity(&answers->gameObject(), CURRENT_START_ALPHA);
        CURRENT_START_SCALE = answers->gameObject().localScale.x;
    }
    if (mascot) {
        CURRENT_START_MASCOT_ALPHA = secondImageOpacity(mascot.get(), CURRENT_START_MASCOT_ALPHA);
        CURRENT_START_MASCOT = mascot->localPosition.x;
    }
    CURRENT_END_SPACING = IS_OPEN ? END_SPACING : START_SPACING;
    CURRENT_END_ALPHA = IS_OPEN ? END_ALPHA : START_ALPHA;
    CURRENT_END_SCALE = IS_OPEN ? END_SCALE : START_SCALE;
    CURRENT_END_MASCOT = IS_OPEN ? END_MASCOT : START_MASCOT;
    CURRENT_END_MASCOT_ALPHA = IS_OPEN ? END_MASCOT_ALPHA : START_MASCOT_ALPHA;
    AnimationJob = Job::make(ToggleEverything());
}

bool InOutAnimator::IsButtonAnimationInProgress() const {
    for (const auto& l : AnswerButtonLabels)
        if (auto* a = l.get(); a && a->IS_ANIMATING) return true;
    return false;
}

platform::Routine InOutAnimator::ToggleEverything() {
    if (IS_OPEN) {
        for (auto* panel : {&HintConfirmation, &GameOver, &FeedbackBox, &Tutorial})
            if (auto* p = panel->get()) p->HideWithDelay(0);
        for (const auto& b : HintButtons)
            if (auto* p = b.get()) p->HideWithDelay(0);
        for (const auto& l : AnswerButtonLabels)
            if (auto* a = l.get()) a->RunDeletion();
        while (IsButtonAnimationInProgress()) co_yield platform::waitEndOfFrame();
        if (auto* d = Description.get()) {
            d->RunDeletion();
            while (Description.get() && Description->IS_ANIMATING) co_yield platform::waitEndOfFrame();
        }
        if (auto* t = TitleType.get()) {
            t->RunDeletion();
            while (TitleType.get() && TitleType->IS_ANIMATING) co_yield platform::waitEndOfFrame();
        }
        startRoutine(AnswersMergeCoroutine());
        while (IS_AnswersMergeCoroutine) co_yield platform::waitEndOfFrame();
        startRoutine(AnswersAndMascotDisappearCoroutine());
        while (IS_AnswersAndMascotDisappearCoroutine) co_yield platform::waitEndOfFrame();
    } else {
        startRoutine(AnswersAndMascotDisappearCoroutine());
        while (IS_AnswersAndMascotDisappearCoroutine) co_yield platform::waitEndOfFrame();
        startRoutine(AnswersMergeCoroutine());
        while (IS_AnswersMergeCoroutine) co_yield platform::waitEndOfFrame();
    }
    IS_ANIMATING = false;
}

platform::Routine InOutAnimator::AnswersMergeCoroutine() {
    IS_AnswersMergeCoroutine = true;
    platform::Routine phase = interpolate(CurrentTransitionTime, TransitionSpeed, [this](float c, float) {
        setMascotX(CURRENT_START_MASCOT + (CURRENT_END_MASCOT - CURRENT_START_MASCOT) * c);
        if (auto* answers = Answers.get()) {
            answers->spacing = CURRENT_START_SPACING + c * (CURRENT_END_SPACING - CURRENT_START_SPACING);
            setOpacity(&answers->gameObject(), CURRENT_START_ALPHA + c * (CURRENT_END_ALPHA - CURRENT_START_ALPHA));
        }
        setOpacity(Mascot.lock().get(),
                   CURRENT_START_MASCOT_ALPHA + c * (CURRENT_END_MASCOT_ALPHA - CURRENT_START_MASCOT_ALPHA));
    });
    while (phase.step()) co_yield std::move(phase.current());
    IS_AnswersMergeCoroutine = false;
}

platform::Routine InOutAnimator::AnswersAndMascotDisappearCoroutine() {
    IS_AnswersAndMascotDisappearCoroutine = true;
    platform::Routine phase = interpolate(CurrentTransitionTime, TransitionSpeed, [this](float c, float) {
        if (auto* answers = Answers.get())
            answers->gameObject().localScale = {CURRENT_START_SCALE + c * (CURRENT_END_SCALE - CURRENT_START_SCALE), 1, 1};
    });
    while (phase.step()) co_yield std::move(phase.current());
    IS_AnswersAndMascotDisappearCoroutine = false;
}

}  // namespace game
