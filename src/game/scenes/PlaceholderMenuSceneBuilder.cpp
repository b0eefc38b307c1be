#include "game/scenes/PlaceholderMenuSceneBuilder.h"

#include "game/effects/MascotAnimation.h"
#include "game/effects/MenuGirlAnimator.h"
#include "platform/core/Scene.h"
#include "platform/render/Canvas.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Image.h"

namespace game {

namespace {

void addBlinkingMascot(platform::Scene& scene) {
    auto* o = scene.createObject("Mascot");
    o->size = {400, 400};
    o->localPosition = {0, 420, 0};
    auto open = platform::loadSprite("art/mascot_open.svg", 400, 400);
    auto closed = platform::loadSprite("art/mascot_closed.svg", 400, 400);
    o->addComponent<platform::Image>()->sprite = open;
    auto* animator = o->addComponent<platform::Animator>();
    animator->addTrigger("Blink Once");
    animator->addTrigger("Blink Twice");
    animator->addState("Idle", 1, true).sprites("", {open}, 1);
    animator->addState("Blink Once", 0.12f).sprites("", {closed}, 10, false).thenGoTo("Idle");
    animator->addState("Blink Twice", 0.4f).sprites("", {closed, open, closed, open}, 10, false).thenGoTo("Idle");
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
    for (int i = 0; i < 4; ++i)
        girl->casualSprites.push_back(platform::loadSprite("art/girl_" + std::to_string(i) + ".svg", 400, 600));
    girl->allSprites = girl->casualSprites;
    girl->casualSpeed = 2.5f;
}

}  // namespace

void buildPlaceholderMenuScene(platform::Scene& scene) {
    addMenuGirl(scene);
    addBlinkingMascot(scene);
}

}  // namespace game
