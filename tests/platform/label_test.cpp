#include <filesystem>
#include <fstream>
#include <memory>
#include <set>

#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/render/Display.h"
#include "platform/services/Localization.h"
#include "platform/text/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "render_png.h"

using platform::Color;
using platform::GameObject;
using platform::Label;

namespace {

struct Ink {
    int count = 0, minX = 1 << 30, maxX = -1, minY = 1 << 30, maxY = -1, red = 0;
};

Ink inkIn(const Png& p, int x0, int y0, int x1, int y1) {
    Ink ink;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            std::uint32_t v = p.at(x, y);
            if (v == kBg) continue;
            ++ink.count;
            ink.minX = std::min(ink.minX, x);
            ink.maxX = std::max(ink.maxX, x);
            ink.minY = std::min(ink.minY, y);
            ink.maxY = std::max(ink.maxY, y);
            if ((v >> 24) > 180 && ((v >> 16) & 0xFF) < 100) ++ink.red;
        }
    return ink;
}

class LabelRender : public ::testing::Test {
protected:
    std::filesystem::path dir = scratchDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::unique_ptr<platform::Display> display = platform::Display::create(true, TQ_DEFAULT_FONTS_DIR, kLook);
    std::shared_ptr<GameObject> obj = std::make_shared<GameObject>("Text");
    Label* label = nullptr;
    // The label's rectangle: 800 x 300 around the screen centre.
    static constexpr int kX0 = 140, kY0 = 810, kX1 = 940, kY1 = 1110;

    void SetUp() override {
        obj->size = {800, 300};
        label = obj->addComponent<Label>();
        label->fontSize = 60;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    Png draw() {
        auto& c = display->beginFrame();
        label->render(c);
        display->present();
        EXPECT_TRUE(display->saveScreenshot(dir / "label.png"));
        return Png::load(dir / "label.png");
    }
};

TEST_F(LabelRender, DrawsItsTextInsideItsRectInEveryColour) {
    label->setText("Hello <#FF0000FF>world</color>");
    Png p = draw();
    Ink inside = inkIn(p, kX0, kY0, kX1, kY1);
    EXPECT_GT(inside.count, 500);
    EXPECT_GT(inside.red, 100);
    EXPECT_LT(inside.minY, kY0 + 80);  // top aligned
    EXPECT_EQ(inkIn(p, 0, 0, 1080, kY0 - 2).count + inkIn(p, 0, kY1 + 2, 1080, 1920).count, 0);
}

TEST_F(LabelRender, HiddenCharactersKeepTheirPlaceButAreNotDrawn) {
    label->setText("Hello world");
    Ink full = inkIn(draw(), kX0, kY0, kX1, kY1);
    label->setText("Hello <#00000000>world</color>");
    Ink hidden = inkIn(draw(), kX0, kY0, kX1, kY1);
    label->setText("<#00000000>Hello</color> world");
    Ink tail = inkIn(draw(), kX0, kY0, kX1, kY1);

    EXPECT_GT(hidden.count, 0);
    EXPECT_LT(hidden.maxX, full.maxX - 100);
    EXPECT_EQ(hidden.minX, full.minX);
    EXPECT_EQ(tail.maxX, full.maxX);  // "world" did not move left into the hidden word's place
    EXPECT_GT(tail.minX, full.minX + 100);
    EXPECT_EQ(label->layoutsBuilt(), 1u);
}

TEST_F(LabelRender, OpacityDimsAndZeroHides) {
    label->setText("Hello");
    label->opacity = 0;
    EXPECT_EQ(inkIn(draw(), 0, 0, 1080, 1920).count, 0);
    label->opacity = 0.5f;
    Png p = draw();
    int brightest = 0;
    for (std::uint32_t v : p.px) brightest = std::max(brightest, static_cast<int>(v >> 24));
    EXPECT_GT(brightest, 0x60);
    EXPECT_LT(brightest, 0xA0);  // half of white over the dark background
}

TEST_F(LabelRender, AlignsWithinTheRect) {
    label->setText("Hi");
    label->align = Label::Align::Center;
    label->valign = Label::VAlign::Middle;
    Ink mid = inkIn(draw(), 0, 0, 1080, 1920);
    EXPECT_NEAR((mid.minX + mid.maxX) / 2.0, 540, 6);
    EXPECT_NEAR((mid.minY + mid.maxY) / 2.0, 960, 20);

    label->align = Label::Align::Right;
    label->valign = Label::VAlign::Bottom;
    Ink corner = inkIn(draw(), 0, 0, 1080, 1920);
    EXPECT_NEAR(corner.maxX, kX1, 8);
    EXPECT_GT(corner.minY, kY1 - 80);
    EXPECT_LE(corner.maxY, kY1);
}

TEST_F(LabelRender, DrawsRussianText) {
    label->setText("Съешь же ещё этих мягких французских булок");
    Ink ink = inkIn(draw(), kX0, kY0, kX1, kY1);
    EXPECT_GT(ink.count, 1000);
    EXPECT_GT(ink.maxY - ink.minY, 100);  // wrapped onto a second line
}

TEST_F(LabelRender, ScalesWithItsObject) {
    label->setText("Hello");
    Ink normal = inkIn(draw(), 0, 0, 1080, 1920);
    obj->localScale = {0.5f, 0.5f, 1};
    Ink half = inkIn(draw(), 0, 0, 1080, 1920);
    EXPECT_NEAR(half.maxX - half.minX, (normal.maxX - normal.minX) / 2.0, 6);
}

// An animated scale draws from a few raster sizes, scaled: the text must still land where and
// as large as text set in that size would.
TEST_F(LabelRender, ScaledTextCoversWhatTextOfThatSizeCovers) {
    label->setText("Hello");
    label->align = Label::Align::Center;
    label->valign = Label::VAlign::Middle;
    for (float scale : {0.13f, 0.48f, 0.77f, 1.06f, 1.4f}) {
        SCOPED_TRACE(scale);
        obj->localScale = {scale, scale, 1};
        label->fontSize = 60;
        Ink scaled = inkIn(draw(), 0, 0, 1080, 1920);
        obj->localScale = {1, 1, 1};
        label->fontSize = 60 * scale;
        Ink set = inkIn(draw(), 0, 0, 1080, 1920);
        const double slack = 2 + 0.04 * 60 * scale;
        EXPECT_NEAR(scaled.maxX - scaled.minX, set.maxX - set.minX, slack);
        EXPECT_NEAR(scaled.maxY - scaled.minY, set.maxY - set.minY, slack);
        EXPECT_NEAR(scaled.minX + scaled.maxX, set.minX + set.maxX, 2 * slack);
        EXPECT_NEAR(scaled.minY + scaled.maxY, set.minY + set.maxY, 2 * slack);
    }
}

TEST(FontRasterSize, RestingSizeExactlyOtherwiseAFewStepsNeverBelowTheShownSize) {
    EXPECT_EQ(platform::Font::rasterSize(60, 60), 60);
    EXPECT_EQ(platform::Font::rasterSize(43.6f, 44.2f), 44);  // one pixel size: drawn as it rests
    std::set<int> opened;
    for (float size = 0.5f; size <= 100; size += 0.25f) {
        const int px = platform::Font::rasterSize(60, size);
        opened.insert(px);
        const int shown = std::max(1, static_cast<int>(std::lround(size)));
        EXPECT_GE(px, shown) << size;  // scaled down, never blown up
        if (shown >= 6) {
            EXPECT_LE(px, shown * 1.25 + 1) << size;
        }
    }
    // A text growing from nothing to past its size: some fifteen fonts, not one for each of 100 pixel sizes.
    EXPECT_LE(opened.size(), 15u);
}

TEST(LabelLayout, PreferredHeightFollowsTheLines) {
    Label label;
    label.fontSize = 40;
    const platform::Font* font = platform::Font::get(false, 40);
    ASSERT_NE(font, nullptr);
    const float line = font->lineHeight();
    EXPECT_EQ(label.preferredHeight(500), 0);  // no text, no height

    label.setText("one two three four five six seven eight nine ten");
    EXPECT_FLOAT_EQ(label.preferredHeight(5000), line);
    const float narrow = label.preferredHeight(200);
    EXPECT_GE(narrow, 4 * line);
    label.wrap = false;
    EXPECT_FLOAT_EQ(label.preferredHeight(200), line);
    label.wrap = true;
    label.setText("a\nb\n");
    EXPECT_FLOAT_EQ(label.preferredHeight(5000), 3 * line);
}

// The description typewriter rewrites the whole text every character; the words stay put.
TEST(LabelLayout, TypewriterStepsNeverLayOutAgain) {
    const char* steps[] = {
        "A<#00000000> fox ran over the hills and far away... \n</color>",
        "A <#00000000>fox ran over the hills and far away... \n</color>",
        "A <#FF8000>f</color><#00000000>ox ran over the hills and far away... \n</color>",
        "A <#FF8000>fox</color> ran over the hills and f<#00000000>ar away... \n</color>",
        "A <#FF8000>fox</color> ran over the hills and far away... \n<#00000000></color>",
        "A <#FF8000>fox</color> ran over the hills and far away... \n",
        "A <#FF8000>fox</color> ran over the hills and far away...<#00000000> \n</color>",
    };
    Label label;
    label.setText(steps[0]);
    const float height = label.preferredHeight(300);
    ASSERT_GT(height, 0);
    for (const char* s : steps) {
        label.setText(s);
        EXPECT_EQ(label.preferredHeight(300), height) << s;
    }
    EXPECT_EQ(label.layoutsBuilt(), 1u);
    label.setText("A fox ran");  // other words: a new layout
    label.preferredHeight(300);
    EXPECT_EQ(label.layoutsBuilt(), 2u);
}

TEST(LabelLayout, MissingFontsDrawNothingAndMeasureZero) {
    platform::Font::setDirectory("/nonexistent/fonts");
    auto display = platform::Display::create(true, "/nonexistent/fonts", kLook);
    auto obj = std::make_shared<GameObject>("Text");
    obj->size = {800, 300};
    auto* label = obj->addComponent<Label>();
    label->setText("Hello");
    EXPECT_EQ(label->preferredHeight(800), 0);
    label->render(display->beginFrame());
    platform::Font::setDirectory(TQ_DEFAULT_FONTS_DIR);
    EXPECT_GT(label->preferredHeight(800), 0);
}

TEST(LabelLayout, DumpsTextAndOpacity) {
    Label label;
    label.setText("<#FF0000FF>x</color>");
    label.opacity = 0.25f;
    nlohmann::json j;
    label.dump(j);
    EXPECT_EQ(j["text"], "<#FF0000FF>x</color>");
    EXPECT_EQ(j["opacity"], 0.25f);
    EXPECT_STREQ(label.typeName(), "Label");
}

TEST_F(LabelRender, ImageFillsRoundedOrDrawsItsSprite) {
    auto* image = obj->addComponent<platform::Image>();
    image->color = Color{0, 0, 1, 1};
    image->cornerRadius = 40;
    image->outline = Color{1, 1, 1, 1};
    image->outlineWidth = 4;
    auto& c = display->beginFrame();
    image->render(c);
    display->present();
    ASSERT_TRUE(display->saveScreenshot(dir / "image.png"));
    Png p = Png::load(dir / "image.png");
    EXPECT_EQ(p.at(540, 960), 0x0000FFFFu);
    EXPECT_EQ(p.at(540, kY0 + 1), 0xFFFFFFFFu);  // outline
    EXPECT_EQ(p.at(kX0 + 1, kY0 + 1), kBg);      // rounded corner

    image->sprite = platform::loadSprite("/nonexistent/sprite.png");  // bad: draws nothing
    image->outlineWidth = 0;
    auto& d = display->beginFrame();
    image->render(d);
    display->present();
    ASSERT_TRUE(display->saveScreenshot(dir / "image.png"));
    EXPECT_EQ(Png::load(dir / "image.png").countNot(kBg, 0, 0, 1080, 1920), 0);

    nlohmann::json j;
    image->dump(j);
    EXPECT_EQ(j["color"], nlohmann::json({0.0f, 0.0f, 1.0f, 1.0f}));
    EXPECT_TRUE(image->raycastTarget());
    image->raycast = false;
    EXPECT_FALSE(image->raycastTarget());
}

}  // namespace

namespace {

// Labels follow the texts of the running engine, read from its assets' localization folder.
class LabelLocalized : public ::testing::Test {
protected:
    std::filesystem::path dir = scratchDir("localized");
    std::unique_ptr<platform::Engine> engine;
    platform::Localization* loc = nullptr;
    void SetUp() override {
        std::filesystem::create_directories(dir / "localization");
        std::ofstream(dir / "localization" / "English.json") << R"({"PLAY": "Play"})";
        std::ofstream(dir / "localization" / "Russian.json") << R"({"PLAY": "Играть"})";
        auto opts = platform::EngineOptions::logicOnly();
        opts.assetsDir = dir;
        opts.dataDir = dir;
        engine = std::make_unique<platform::Engine>(opts);
        loc = &engine->localization();
        loc->setLanguage("English");
    }
    void TearDown() override {
        engine.reset();
        std::filesystem::remove_all(dir);
    }
};

TEST_F(LabelLocalized, FollowsTheLanguageUntilDestroyed) {
    auto obj = std::make_shared<GameObject>("Play");
    auto* label = obj->addComponent<Label>();
    label->setLocalizationKey("PLAY");
    EXPECT_EQ(label->text(), "Play");
    loc->setLanguage("Russian");
    EXPECT_EQ(label->text(), "Играть");

    label->onDestroy();
    loc->setLanguage("English");
    EXPECT_EQ(label->text(), "Играть");  // no longer listening

    // A label that vanished without its hook never hears a change (nor crashes on it).
    auto other = std::make_shared<GameObject>("Other");
    other->addComponent<Label>()->setLocalizationKey("PLAY");
    other.reset();
    loc->setLanguage("Russian");
}

TEST_F(LabelLocalized, MissingKeyShowsTheMarker) {
    Label label;
    label.setLocalizationKey("NOPE");
    EXPECT_EQ(label.text(), loc->get("NOPE"));
}

TEST_F(LabelLocalized, OutsideARunAKeyChangesNothing) {
    engine.reset();
    Label label;
    label.setText("as set");
    label.setLocalizationKey("PLAY");
    EXPECT_EQ(label.text(), "as set");
    label.onDestroy();
}

}  // namespace
