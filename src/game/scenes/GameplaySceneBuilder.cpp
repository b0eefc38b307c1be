#include "game/scenes/GameplaySceneBuilder.h"

#include <array>
#include <string>

#include "game/config/SceneSettings.h"
#include "game/effects/HintButtonAnimation.h"
#include "game/effects/InOutAnimator.h"
#include "game/effects/MascotAnimation.h"
#include "game/gameplay/GameplayController.h"
#include "game/gameplay/GameplayDatabase.h"
#include "game/text/TextDescriptionAnimator.h"
#include "game/text/TextTitleAnimator.h"
#include "platform/audio/Audio.h"
#include "platform/core/Input.h"
#include "platform/core/Scene.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/VerticalLayoutGroup.h"

namespace game {

namespace {

using platform::Color;
using platform::GameObject;
using platform::Vec2;
using platform::Vec3;

// A dark palette: the background, raised panels, controls, accents.
constexpr Color kBackground = Color::hex(0x12141AFF);
constexpr Color kPanel = Color::hex(0x1E2230FF);
constexpr Color kDialog = Color::hex(0x262B3BFF);
constexpr Color kControl = Color::hex(0x2E3447FF);
constexpr Color kText = Color::hex(0xECEFF4FF);
constexpr Color kMuted = Color::hex(0xA9B1C3FF);
constexpr Color kAccent = Color::hex(0xFFC857FF);
constexpr Color kRight = Color::hex(0x3DDC84FF);
constexpr Color kWrong = Color::hex(0xFF5A5FFF);
constexpr Color kForgive = Color::hex(0xFF9F43FF);
constexpr Color kHighlight = Color::hex(0x7AB8FFFF);

GameObject* node(GameObject* parent, const char* name, Vec3 pos, Vec2 size) {
    auto* o = parent->addChild(name);
    o->localPosition = pos;
    o->size = size;
    return o;
}

platform::Image* panel(GameObject* o, Color c, float radius) {
    auto* img = o->addComponent<platform::Image>();
    img->color = c;
    img->cornerRadius = radius;
    return img;
}

platform::Label* label(GameObject* o, float size, Color c, platform::Label::Align align = platform::Label::Align::Center,
                       platform::Label::VAlign valign = platform::Label::VAlign::Middle) {
    auto* l = o->addComponent<platform::Label>();
    l->fontSize = size;
    l->color = c;
    l->align = align;
    l->valign = valign;
    return l;
}

platform::Label* textNode(GameObject* parent, const char* name, Vec3 pos, Vec2 size, float fontSize, Color c,
                          const char* key = nullptr) {
    auto* l = label(node(parent, name, pos, size), fontSize, c);
    if (key) l->setLocalizationKey(key);
    return l;
}

platform::Button* button(GameObject* parent, const char* name, Vec3 pos, Vec2 size, const char* key, Color c,
                         std::function<void()> onClick) {
    auto* o = node(parent, name, pos, size);
    panel(o, c, 28);
    auto* b = o->addComponent<platform::Button>();
    b->addClickHandler(std::move(onClick));
    textNode(o, "Label", {0, 0, 0}, size, 40, kText, key);
    return b;
}

// A state that holds the button's outline and its label's colour.
void buttonLook(platform::Animator& a, const char* state, Color outline, Color text) {
    a.addState(state, 0.1f).custom("", {{0.0f, 1.0f}}, platform::Ease::Linear, [outline, text](GameObject& o, float) {
        if (auto* img = o.getComponent<platform::Image>()) {
            img->outline = outline;
            img->outlineWidth = 6;
        }
        if (auto* l = o.find("Label") ? o.find("Label")->getComponent<platform::Label>() : nullptr) l->color = text;
    });
    // Any state, itself included: a trigger never lingers to fire later.
    auto& t = a.addAnyStateTransition(state).when(platform::AnimatorCondition::trigger(state));
    t.canTransitionToSelf = true;
}

platform::Animator* answerAnimator(GameObject* o) {
    auto* a = o->addComponent<platform::Animator>();
    for (const char* trig : {"Normal", "Highlighted", "Guessed Right", "Guessed Wrong", "Right to Mistake"}) a->addTrigger(trig);
    buttonLook(*a, "Normal", Color::hex(0x3A4158FF), kText);
    buttonLook(*a, "Highlighted", kHighlight, kHighlight);
    buttonLook(*a, "Guessed Right", kRight, kRight);
    buttonLook(*a, "Guessed Wrong", kWrong, kWrong);
    buttonLook(*a, "Right to Mistake", kForgive, kText);
    a->setDefaultState("Normal");
    return a;
}

// A popup that "Open" shows for a while; it closes by itself.
platform::Animator* popupAnimator(GameObject* o, float shownSeconds) {
    auto* a = o->addComponent<platform::Animator>();
    a->addTrigger("Open");
    a->addState("Hidden", 0.1f).scale("", {{0.0f, Vec3{0, 0, 1}}});
    a->addState("Shown", shownSeconds)
        .scale("", {{0.0f, Vec3{0.6f, 0.6f, 1}}, {0.15f, Vec3{1, 1, 1}}, {shownSeconds - 0.2f, Vec3{1, 1, 1}},
                    {shownSeconds, Vec3{0, 0, 1}}})
        .thenGoTo("Hidden");
    a->addAnyStateTransition("Shown").when(platform::AnimatorCondition::trigger("Open")).canTransitionToSelf = true;
    a->setDefaultState("Hidden");
    o->localScale = {0, 0, 1};
    return a;
}

platform::Animator* mascotAnimator(GameObject* mascot) {
    auto* a = mascot->addComponent<platform::Animator>();
    a->addTrigger("Blink Once");
    a->addTrigger("Blink Twice");
    a->addState("Idle", 1, true).scale("Eyes", {{0.0f, Vec3{1, 1, 1}}});
    a->addState("Blink Once", 0.2f)
        .scale("Eyes", {{0.0f, Vec3{1, 1, 1}}, {0.1f, Vec3{1, 0.1f, 1}}, {0.2f, Vec3{1, 1, 1}}})
        .thenGoTo("Idle");
    a->addState("Blink Twice", 0.4f)
        .scale("Eyes", {{0.0f, Vec3{1, 1, 1}}, {0.1f, Vec3{1, 0.1f, 1}}, {0.2f, Vec3{1, 1, 1}}, {0.3f, Vec3{1, 0.1f, 1}},
                        {0.4f, Vec3{1, 1, 1}}})
        .thenGoTo("Idle");
    a->addAnyStateTransition("Blink Once").when(platform::AnimatorCondition::trigger("Blink Once"));
    a->addAnyStateTransition("Blink Twice").when(platform::AnimatorCondition::trigger("Blink Twice"));
    a->setDefaultState("Idle");
    return a;
}

HintButtonAnimation* dialog(GameObject* parent, const char* name, Vec3 pos, Vec2 size) {
    auto* o = node(parent, name, pos, size);
    auto* img = panel(o, kDialog, 36);
    img->outline = Color::hex(0x4A5270FF);
    img->outlineWidth = 3;
    auto* anim = o->addComponent<HintButtonAnimation>();
    anim->IsBounceEnabled = false;
    return anim;
}

}  // namespace

void GameplaySceneBuilder::build(platform::Scene& scene) {
    const GameplaySettings& settings = SceneSettings::current().Gameplay;

    auto* root = scene.createObject("Gameplay");
    root->size = {platform::Camera::kLogicalWidth, platform::Camera::kLogicalHeight};
    panel(root, kBackground, 0)->raycast = false;

    auto* controllerObj = node(root, "Controller", {0, 0, 0}, {0, 0});
    auto* c = controllerObj->addComponent<GameplayController>();
    c->applySettings(settings);
    c->Data = &GameplayDatabase::get();
    platform::Ref<GameplayController> ctl(c);
    auto call = [ctl](auto fn) {
        return [ctl, fn] {
            if (auto* g = ctl.get()) fn(*g);
        };
    };
    for (const char* p : {"sound/positive1.wav", "sound/positive2.wav"}) c->PositiveSounds.push_back(platform::loadClip(p));
    for (const char* p : {"sound/negative1.wav", "sound/negative2.wav"}) c->NegativeSounds.push_back(platform::loadClip(p));

    // The kind of work, with the mascot beside it.
    auto* titleType = node(root, "TitleType", {-60, -800, 0}, {860, 90});
    label(titleType, 46, kAccent, platform::Label::Align::Left)->bold = true;
    c->TitleType = titleType->addComponent<TextTitleAnimator>();

    auto* mascot = node(root, "Mascot", {430, -800, 0}, {130, 130});
    panel(mascot, Color::hex(0x7AB8FFFF), 65);
    auto* eyes = node(mascot, "Eyes", {0, -10, 0}, {70, 22});
    panel(node(eyes, "Left", {-20, 0, 0}, {18, 22}), kBackground, 9);
    panel(node(eyes, "Right", {20, 0, 0}, {18, 22}), kBackground, 9);
    mascotAnimator(mascot);
    mascot->addComponent<MascotAnimation>();
    auto* raycastBlock = node(root, "HintRaycastBlock", mascot->localPosition, {0, 0});

    // The description, scrollable.
    auto* scroll = node(root, "ScrollArea", {0, -420, 0}, {1000, 620});
    panel(scroll, kPanel, 32);
    auto* scrollView = scroll->addComponent<platform::ScrollView>();
    auto* content = node(scroll, "Content", {0, 0, 0}, {960, 490});
    scrollView->setContent(content);
    auto* description = node(content, "Description", {0, 0, 0}, {920, 490});
    label(description, 42, kText, platform::Label::Align::Left, platform::Label::VAlign::Top);
    c->Description = description->addComponent<TextDescriptionAnimator>();
    c->ScrollArea = scrollView;
    c->ScrollAreaContent = content->shared_from_this();
    scrollView->onValueChanged.add([ctl](float) {
        if (auto* g = ctl.get()) g->CheckIfTitleTypeMustBeHidden();
    });

    // Four answers, stacked.
    auto* answers = node(root, "Answers", {0, 240, 0}, {920, 4 * 124 + 3 * 26});
    auto* layout = answers->addComponent<platform::VerticalLayoutGroup>();
    layout->spacing = 26;
    for (int i = 0; i < 4; ++i) {
        const std::string name = "Answer" + std::to_string(i);
        auto* a = node(answers, name.c_str(), {0, 0, 0}, {920, 124});
        panel(a, kControl, 30);
        a->addComponent<platform::Button>()->addClickHandler(call([i](GameplayController& g) { g.TryToGiveAnswer(i); }));
        answerAnimator(a);
        auto* l = node(a, "Label", {0, 0, 0}, {880, 124});
        label(l, 42, kText);
        auto* typer = l->addComponent<TextTitleAnimator>();
        c->AnswerButtonLabels.push_back(typer);
    }

    // Three hint buttons; the stock counter is the label under the second image, the badge.
    static const std::array<const char*, 3> hintNames = {"HintFiftyFifty", "HintRightToMistake", "HintMoreInfo"};
    static const std::array<const char*, 3> hintCaptions = {"50 / 50", "Mistake", "Info"};
    for (int i = 0; i < 3; ++i) {
        auto* h = node(root, hintNames[static_cast<std::size_t>(i)], {-320.0f + 320.0f * static_cast<float>(i), 720, 0}, {260, 150});
        panel(h, Color::hex(0x3A4256FF), 34);
        h->addComponent<platform::Button>()->addClickHandler(call([i](GameplayController& g) { g.HintShowConfirmation(i); }));
        auto* anim = h->addComponent<HintButtonAnimation>();
        auto* knob = node(h, "Knob", {105, -60, 0}, {64, 64});
        anim->Knob = panel(knob, settings.HINT_KNOB_COLOR, 32);
        anim->Text = textNode(knob, "Count", {0, 0, 0}, {64, 64}, 34, kText);
        anim->Text->bold = true;
        textNode(h, "Caption", {0, 0, 0}, {240, 150}, 40, kText)->setText(hintCaptions[static_cast<std::size_t>(i)]);
        c->HintButtons.push_back(anim);
    }

    // Panels over the description.
    auto* feedback = dialog(root, "FeedbackBox", {0, -420, 0}, {980, 360});
    c->FeedbackLabel = textNode(&feedback->gameObject(), "Text", {0, 0, 0}, {920, 320}, 44, kText);
    c->FeedbackBox = feedback;

    auto* gameOver = dialog(root, "GameOverPanel", {0, -420, 0}, {980, 360});
    textNode(&gameOver->gameObject(), "Text", {0, 0, 0}, {920, 320}, 60, kAccent, "Gameplay.GameOver");
    c->GameOver = gameOver;

    auto* tutorial = dialog(root, "Tutorial", {0, -420, 0}, {980, 460});
    textNode(&tutorial->gameObject(), "Text", {0, 0, 0}, {920, 420}, 44, kText, "Gameplay.Tutorial");
    c->Tutorial = tutorial;

    auto* confirm = dialog(root, "HintConfirmation", {0, -380, 0}, {960, 560});
    auto* confirmObj = &confirm->gameObject();
    c->HintMessage = textNode(confirmObj, "Message", {0, -90, 0}, {880, 320}, 44, kText);
    button(confirmObj, "Accept", {210, 180, 0}, {380, 120}, "Gameplay.Ok", Color::hex(0x2F6F4FFF),
           call([](GameplayController& g) { g.HintActivate(); }));
    // Cancel also brings the hint buttons back, which opening the dialog closed.
    button(confirmObj, "Cancel", {-210, 180, 0}, {380, 120}, "Gameplay.Cancel", kControl, call([](GameplayController& g) {
               g.HintCloseConfirmation();
               g.ToggleHintButtons();
           }));
    c->HintConfirmation = confirm;

    auto* ask = dialog(root, "AskForHint", {0, -380, 0}, {960, 560});
    auto* askObj = &ask->gameObject();
    textNode(askObj, "Message", {0, -90, 0}, {880, 320}, 44, kText, "Gameplay.AskForHint");
    button(askObj, "Watch", {210, 180, 0}, {380, 120}, "Gameplay.Watch", Color::hex(0x2F6F4FFF),
           call([](GameplayController& g) { g.ShowRewarvedVid(); }));
    button(askObj, "Cancel", {-210, 180, 0}, {380, 120}, "Gameplay.Cancel", kControl, call([](GameplayController& g) {
               g.AskForHintClose();
               g.ToggleHintButtons();
           }));
    c->AskForHint = ask;

    auto* streak = node(root, "StreakPopup", {0, -40, 0}, {760, 300});
    panel(streak, Color::hex(0x2A3350F2), 40)->outline = kAccent;
    c->StreakMessage = textNode(streak, "Text", {0, 0, 0}, {700, 280}, 44, kText);
    c->StreakAnimator = popupAnimator(streak, 2.5f);

    auto* tapToGoBack = node(root, "TapToGoBack", {0, 880, 0}, {800, 90});
    panel(tapToGoBack, Color::hex(0x000000CC), 45);
    textNode(tapToGoBack, "Text", {0, 0, 0}, {780, 90}, 40, kMuted, "Gameplay.TapToGoBack");
    c->TapToGoBack = popupAnimator(tapToGoBack, 2.8f);

    // The whole screen's transition.
    auto* io = root->addComponent<InOutAnimator>();
    io->Answers = layout;
    io->Mascot = mascot->shared_from_this();
    io->HintRaycastBlock = raycastBlock->shared_from_this();
    io->AnswerButtonLabels = c->AnswerButtonLabels;
    io->TitleType = c->TitleType;
    io->Description = c->Description;
    io->HintConfirmation = c->HintConfirmation;
    io->FeedbackBox = c->FeedbackBox;
    io->GameOver = c->GameOver;
    io->Tutorial = c->Tutorial;
    io->HintButtons = c->HintButtons;
    c->LoadingAnimator = io;
}

}  // namespace game
