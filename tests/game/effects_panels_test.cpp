// Panel and button animation, and the gameplay screen transition built on it.
#include <gtest/gtest.h>

#include <cmath>

#include "effects_fixture.h"
#include "game/effects/HintButtonAnimation.h"
#include "game/effects/InOutAnimator.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"

using namespace game;
using platform::Vec3;

namespace {

struct PanelTest : fxtest::EngineFixture {
    platform::GameObject* obj = nullptr;
    HintButtonAnimation* anim = nullptr;
    const Vec3 designedPos{100, 200, 0};
    const Vec3 designedScale{1, 1, 1};

    void SetUp() override {
        EngineFixture::SetUp();
        obj = platform::GameObject::create("Hint");
        obj->localPosition = designedPos;
        obj->localScale = designedScale;
        obj->addComponent<platform::Image>();
        anim = obj->addComponent<HintButtonAnimation>();
        anim->IsBounceEnabled = false;
        frames(1);
    }
    bool atRest(Vec3 pos, Vec3 scale) const {
        auto near = [](Vec3 a, Vec3 b) {
            return std::abs(a.x - b.x) < 1e-3f && std::abs(a.y - b.y) < 1e-3f && std::abs(a.z - b.z) < 1e-3f;
        };
        return near(obj->localPosition, pos) && near(obj->localScale, scale);
    }
};

TEST_F(PanelTest, StartsClosedWhateverItsDesign) {
    EXPECT_TRUE(atRest(anim->START_POS, {0, 0, 0}));
    EXPECT_EQ(anim->END_POS, designedPos);
}

TEST_F(PanelTest, ToggleWithNoDelayGrowsTwoFramesLaterAndLandsOnTheDesign) {
    anim->ToggleWithDelay(0);
    frames(1);
    EXPECT_TRUE(atRest(anim->START_POS, {0, 0, 0})) << "one frame: the job's start delay";
    frames(1);
    EXPECT_GT(obj->localScale.x, 0.0f) << "two frames: growing";
    EXPECT_LT(obj->localScale.x, 1.0f);
    frames(12);  // 0.2 s
    EXPECT_TRUE(atRest(designedPos, designedScale));
    EXPECT_TRUE(anim->isOpen());
}

TEST_F(PanelTest, SwingGoesLeftOfTheStraightPath) {
    anim->START_POS = designedPos;  // no travel: only the swing moves it
    anim->ToggleWithDelay(0);
    float minX = designedPos.x;
    for (int i = 0; i < 16; ++i) {
        engine.frame();
        minX = std::min(minX, obj->localPosition.x);
    }
    EXPECT_LT(minX, designedPos.x - 20);
    EXPECT_NEAR(obj->localPosition.x, designedPos.x, 1e-3f) << "sin(pi) lands it on its target";
}

TEST_F(PanelTest, HideAndToggleSequences) {
    struct Case {
        const char* name;
        std::function<void(PanelTest&)> act;
        bool endsOpen;
    };
    const Case cases[] = {
        {"hide half-way through the delay: never opens",
         [](PanelTest& t) {
             t.anim->ToggleWithDelay(1);
             t.frames(30);
             t.anim->HideWithDelay(0);
         },
         false},
        {"hide then toggle in one frame: opens once",
         [](PanelTest& t) {
             t.anim->HideWithDelay(0.1f);
             t.anim->ToggleWithDelay(0.1f);
         },
         true},
        {"toggle twice: back to closed",
         [](PanelTest& t) {
             t.anim->ToggleWithDelay(0);
             t.anim->ToggleWithDelay(0);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        obj->localPosition = anim->START_POS;
        obj->localScale = {0, 0, 0};
        anim->HideWithDelay(0);
        frames(20);
        float maxScale = 0;
        c.act(*this);
        for (int i = 0; i < 120; ++i) {
            engine.frame();
            maxScale = std::max(maxScale, obj->localScale.x);
        }
        if (c.endsOpen) {
            EXPECT_TRUE(atRest(designedPos, designedScale));
        } else {
            EXPECT_TRUE(atRest(anim->START_POS, {0, 0, 0}));
            EXPECT_EQ(maxScale, 0.0f) << "no opening was ever shown";
        }
    }
}

TEST_F(PanelTest, HideHalfWayThroughOpeningReversesFromWhereItIs) {
    anim->ToggleWithDelay(0);
    frames(7);
    const float mid = obj->localScale.x;
    ASSERT_GT(mid, 0.2f);
    ASSERT_LT(mid, 0.95f);
    anim->HideWithDelay(0);
    frames(2);
    EXPECT_LE(obj->localScale.x, mid);
    EXPECT_GT(obj->localScale.x, 0.0f) << "moves back from the present state, without a jump";
    frames(12);
    EXPECT_TRUE(atRest(anim->START_POS, {0, 0, 0}));
}

TEST_F(PanelTest, SpriteColourSetsTheBadgeAtOnceAndFadesTheImage) {
    auto* knobObj = obj->addChild("Knob");
    auto* knob = knobObj->addComponent<platform::Image>();
    auto* text = knobObj->addComponent<platform::Label>();
    anim->Knob = knob;
    anim->Text = text;
    anim->HINT_KNOB_COLOR = {1, 0, 0, 1};
    auto* image = obj->getComponent<platform::Image>();

    text->setText("2");
    anim->SetSpriteColor({0, 0, 0, 0});
    EXPECT_EQ(knob->color, (platform::Color{0, 0, 0, 0})) << "badge hidden at once";
    EXPECT_EQ(image->color, (platform::Color{1, 1, 1, 1})) << "the image fades, not jumps";
    frames(14);
    EXPECT_EQ(image->color, (platform::Color{0, 0, 0, 0}));

    anim->SetSpriteColor({1, 1, 1, 1});
    EXPECT_EQ(knob->color, (platform::Color{1, 0, 0, 1}));
    EXPECT_EQ(text->color, (platform::Color{1, 1, 1, 1}));

    text->setText("0");
    anim->SetSpriteColor({1, 1, 1, 1});
    EXPECT_EQ(knob->color, (platform::Color{0, 0, 0, 0})) << "an empty stock keeps its badge hidden";
    frames(14);
    EXPECT_EQ(image->color, (platform::Color{1, 1, 1, 1}));
}

TEST_F(PanelTest, BounceRaisesTheHeightThenFadesOut) {
    auto* o = platform::GameObject::create("Bouncy");
    auto* b = o->addComponent<HintButtonAnimation>();
    b->BounceMinPause = 0.3f;
    b->BounceMaxPause = 0.3f;
    frames(1);
    b->ToggleWithDelay(0);
    frames(16);
    EXPECT_FLOAT_EQ(o->localScale.y, 1.0f) << "waiting out the pause";
    float maxY = 0;
    for (int i = 0; i < 40; ++i) {
        engine.frame();
        maxY = std::max(maxY, o->localScale.y);
    }
    EXPECT_GT(maxY, 1.1f);
    EXPECT_LE(maxY, 1.2f + 1e-4f);
    EXPECT_FLOAT_EQ(o->localScale.x, 1.0f) << "only the height bounces";
}

// A gameplay screen: answer block with four labelled buttons, mascot, description, kind label, panels.
struct ScreenTest : fxtest::EngineFixture {
    // Taken apart, each button moves up by its own height plus the spacing: -128 puts them all in
    // the first one's place.
    static constexpr float kButtonHeight = 128;
    InOutAnimator* io = nullptr;
    platform::VerticalLayoutGroup* answers = nullptr;
    platform::GameObject* mascot = nullptr;
    std::vector<TextTitleAnimator*> answerLabels;
    TextDescriptionAnimator* description = nullptr;
    TextTitleAnimator* kind = nullptr;
    HintButtonAnimation* feedback = nullptr;
    std::vector<std::string> events;

    template <class T>
    T* typewriter(const char* name) {
        auto* o = platform::GameObject::create(name);
        o->addComponent<platform::Label>();
        auto* t = o->addComponent<T>();
        t->TextSpeed = 0.1f;
        return t;
    }

    void SetUp() override {
        EngineFixture::SetUp();
        auto* a = platform::GameObject::create("Answers");
        a->size = {800, 600};
        answers = a->addComponent<platform::VerticalLayoutGroup>();
        answers->spacing = 20;
        for (int i = 0; i < 4; ++i) {
            auto* b = a->addChild("Button" + std::to_string(i));
            b->size = {800, kButtonHeight};
            b->addComponent<platform::Image>();
        }
        mascot = platform::GameObject::create("Mascot");
        mascot->localPosition = {300, 0, 0};
        mascot->addComponent<platform::Image>();
        mascot->addChild("Face")->addComponent<platform::Image>();
        auto* p = platform::GameObject::create("Feedback");
        feedback = p->addComponent<HintButtonAnimation>();
        feedback->IsBounceEnabled = false;
        io = platform::GameObject::create("Screen")->addComponent<InOutAnimator>();
        io->Answers = answers;
        io->Mascot = mascot->weak_from_this();
        io->FeedbackBox = feedback;
        for (int i = 0; i < 4; ++i) {
            answerLabels.push_back(typewriter<TextTitleAnimator>("Answer"));
            io->AnswerButtonLabels.emplace_back(answerLabels.back());
        }
        description = typewriter<TextDescriptionAnimator>("Description");
        kind = typewriter<TextTitleAnimator>("Kind");
        io->Description = description;
        io->TitleType = kind;
        frames(1);
    }
    float answerAlpha() const { return answers->gameObject().children()[1]->getComponent<platform::Image>()->color.a; }
};

TEST_F(ScreenTest, StartsTakenApartAndTheFirstToggleBringsItIn) {
    EXPECT_FLOAT_EQ(answers->spacing, -kButtonHeight);
    EXPECT_FLOAT_EQ(answers->gameObject().localScale.x, 0);
    EXPECT_FLOAT_EQ(mascot->localPosition.x, 300 - 800);
    EXPECT_FLOAT_EQ(answerAlpha(), 0.4f);
    EXPECT_FLOAT_EQ(mascot->getComponent<platform::Image>()->color.a, 0);

    io->ToggleAnimation();
    EXPECT_TRUE(io->IS_ANIMATING);
    // width phase first: the spacing waits until the block is at full width
    bool spacingMovedBeforeFullWidth = false;
    int f = 0;
    for (; f < 100 && io->IS_ANIMATING; ++f) {
        engine.frame();
        if (answers->spacing > -kButtonHeight && answers->gameObject().localScale.x < 1) spacingMovedBeforeFullWidth = true;
    }
    EXPECT_FALSE(io->IS_ANIMATING);
    EXPECT_FALSE(spacingMovedBeforeFullWidth);
    EXPECT_LT(f, 40) << "two phases of 0.2 s and a few frames";
    EXPECT_FLOAT_EQ(answers->spacing, 20);
    EXPECT_FLOAT_EQ(answers->gameObject().localScale.x, 1);
    EXPECT_FLOAT_EQ(mascot->localPosition.x, 300);
    EXPECT_FLOAT_EQ(answerAlpha(), 1);
    EXPECT_FLOAT_EQ(mascot->getComponent<platform::Image>()->color.a, 1);
}

TEST_F(ScreenTest, GoingOutClosesPanelsAtOnceAndDeletesTextsInOrder) {
    io->ToggleAnimation();
    for (int i = 0; i < 100 && io->IS_ANIMATING; ++i) engine.frame();
    feedback->ToggleWithDelay(0);
    for (auto* l : answerLabels) l->SetUp("Ab");
    description->SetUp("Long text", "");
    kind->SetUp("Manga");
    for (int i = 0; i < 100 && description->IS_ANIMATING; ++i) engine.frame();
    frames(20);
    ASSERT_TRUE(feedback->isOpen());

    io->ToggleAnimation();
    frames(1);
    EXPECT_FALSE(feedback->isOpen()) << "panels close at the sequence's first step";
    auto text = [](TextAnimator* a) { return a->getComponent<platform::Label>()->text(); };
    bool descriptionBeforeAnswers = false, blockBeforeKind = false;
    for (int i = 0; i < 400 && io->IS_ANIMATING; ++i) {
        engine.frame();
        bool answersEmpty = true;
        for (auto* l : answerLabels) answersEmpty = answersEmpty && text(l).empty();
        if (text(description) != "Long text... \n" && !answersEmpty) descriptionBeforeAnswers = true;
        if (answers->spacing < 20 && !text(kind).empty()) blockBeforeKind = true;
    }
    EXPECT_FALSE(io->IS_ANIMATING);
    EXPECT_FALSE(descriptionBeforeAnswers) << "the description deletes only after every answer label is empty";
    EXPECT_FALSE(blockBeforeKind) << "the block moves only when the kind label is empty";
    EXPECT_FLOAT_EQ(answers->spacing, -kButtonHeight);
    EXPECT_FLOAT_EQ(answers->gameObject().localScale.x, 0);
    EXPECT_FLOAT_EQ(mascot->localPosition.x, -500);
}

// With the fixed spacing of -370 the 128-high buttons ended 242 units apart, stacked upwards over
// the description card, and flew through each other and the card on every entry and exit.
TEST_F(ScreenTest, TakenApartTheButtonsMeetInOnePlaceWithoutLeavingTheirBlock) {
    auto buttonY = [this](int i) {
        answers->layout();
        return answers->gameObject().children()[static_cast<std::size_t>(i)]->localPosition.y;
    };
    for (int i = 1; i < 4; ++i) EXPECT_FLOAT_EQ(buttonY(i), buttonY(0)) << "taken apart: one place";
    const float firstY = buttonY(0);
    io->ToggleAnimation();
    for (int f = 0; f < 100 && io->IS_ANIMATING; ++f) {
        engine.frame();
        for (int i = 0; i < 4; ++i) {
            const float designed = firstY + static_cast<float>(i) * (kButtonHeight + 20);
            EXPECT_GE(buttonY(i), firstY - 1e-3f) << "button " << i << " above the block, frame " << f;
            EXPECT_LE(buttonY(i), designed + 1e-3f) << "button " << i << " past its place, frame " << f;
        }
    }
    EXPECT_FLOAT_EQ(buttonY(3), firstY + 3 * (kButtonHeight + 20));
}

TEST_F(ScreenTest, ZeroTransitionSpeedChangesNothing) {
    io->TransitionSpeed = 0;
    io->ToggleAnimation();
    frames(10);
    EXPECT_FALSE(io->IS_ANIMATING);
    EXPECT_FLOAT_EQ(answers->spacing, -kButtonHeight);
    EXPECT_FLOAT_EQ(answers->gameObject().localScale.x, 0);
}

}  // namespace
