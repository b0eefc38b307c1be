#include "game/scenes/PlaceholderMenuSceneBuilder.h"

#include <fmt/format.h>

#include "game/effects/MascotAnimation.h"
#include "game/effects/MenuGirlAnimator.h"
#include "platform/core/Scene.h"
#include "platform/render/Canvas.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Image.h"

namespace game {

namespace {

// Frame counts of scripts/make-art.
constexpr int kGirlCalmFrames = 8;
constexpr int kGirlActionFrames = 30;

void addBlinkingMascot(platform::Scene& scene) {
    auto* o = scene.createObject("Mascot");
    o->size = {400, 400};
    o->localPosition = {0, 420, 0};
    auto open = platform::loadSprite("art/mascot_open.svg", 400, 400);
    auto half = platform::loadSprite("art/mascot_half.svg", 400, 400);
    auto closed = platform::loadSprite("art/mascot_closed.svg", 400, 400);
    o->addComponent<platform::Image>()->sprite = open;
    auto* animator = o->addComponent<platform::Animator>();
    animator->addTrigger("Blink Once");
    animator->addTrigger("Blink Twice");
    animator->addState("Idle", 1, true).sprites("", {open}, 1);
    // The lid passes through half-closed on the way down and up: 25 frames a second.
    animator->addState("Blink Once", 0.12f).sprites("", {half, closed, half}, 25, false).thenGoTo("Idle");
    animator->addState("Blink Twice", 0.28f)
        .sprites("", {half, closed, half, open, half, closed, half}, 25, false)
        .thenGoTo("Idle");
    animator->addAnyStateTransition("Blink Once").when(platform::AnimatorCondition::trigger("Blink Once"));
    animator->addAnyStateTransition("Blink Twice").when(platform::AnimatorCondition::trigger("Blink Twice"));
    auto* blink = o->addComponent<MascotAnimation>();
    blink->MIN_BLINK_DELAY = 2;
    blink->MAX_BLINK_DELAY = 5;
}

void addMenuGirl(platform::Scene& scene) {
    auto* o = scene.createObject("MenuGirl");
    o->size = {400, 600};
    o->localPosition = {0, -300, 0};
    o->addComponent<platform::Image>();
    auto* girl = o->addComponent<MenuGirlAnimator>();
    const auto frame = [](const char* list, int i) {
        return platform::loadSprite(fmt::format("art/girl_{}_{:02}.svg", list, i), 400, 600);
    };
    for (int i = 0; i < kGirlCalmFrames; ++i) girl->casualSprites.push_back(frame("calm", i));
    // The action sequence starts with the calm frames again (docs/art.md).
    girl->allSprites = girl->casualSprites;
    for (int i = 0; i < kGirlActionFrames; ++i) girl->allSprites.push_back(frame("action", i));
    girl->casualSpeed = 2.5f;
}

}  // namespace

void buildPlaceholderMenuScene(platform::Scene& scene) {
    addMenuGirl(scene);
    addBlinkingMascot(scene);
}

}  // namespace game
