#include <filesystem>
#include <fstream>

#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/core/Input.h"
#include "platform/render/Display.h"
#include "render_png.h"

using platform::Color;
using platform::Rect;

namespace {

class HeadlessDisplay : public ::testing::Test {
protected:
    std::unique_ptr<platform::Display> display = platform::Display::create(true, TQ_DEFAULT_FONTS_DIR, kLook);
    std::filesystem::path dir = scratchDir(::testing::UnitTest::GetInstance()->current_test_info()->name());

    void TearDown() override { std::filesystem::remove_all(dir); }

    Png shoot() {
        display->present();
        auto file = dir / "deep" / "er" / "shot.png";  // folders are made on the way
        EXPECT_TRUE(display->saveScreenshot(file));
        return Png::load(file);
    }
};

TEST_F(HeadlessDisplay, ScreenshotIsTheFullLogicalCanvasOnTheBackground) {
    ASSERT_FALSE(display->hasWindow());
    display->beginFrame();
    Png p = shoot();
    ASSERT_EQ(p.w, 1080);
    ASSERT_EQ(p.h, 1920);
    EXPECT_EQ(p.countNot(kBg, 0, 0, 1080, 1920), 0);

    platform::Camera cam;
    display->updateCamera(cam);
    EXPECT_EQ(cam.screenToWorldPoint({100, 200}), (platform::Vec2{100, 200}));
}

TEST_F(HeadlessDisplay, FillsPlainAndRoundedRectangles) {
    auto& c = display->beginFrame();
    c.fillRect({100, 100, 200, 100}, Color{1, 0, 0, 1});
    c.fillRect({400, 100, 200, 200}, Color{0, 1, 0, 1}, 50);
    Png p = shoot();
    EXPECT_EQ(p.at(150, 150), 0xFF0000FFu);
    EXPECT_EQ(p.at(100, 100), 0xFF0000FFu);  // square corners are filled
    EXPECT_EQ(p.at(300, 150), kBg);
    EXPECT_EQ(p.at(500, 200), 0x00FF00FFu);
    EXPECT_EQ(p.at(401, 101), kBg);          // the rounded corner is cut away
    EXPECT_EQ(p.at(500, 101), 0x00FF00FFu);  // but the edge between corners is there
    // The edge is soft: some pixels along the arc are between green and the background.
    int blended = p.countWhere(400, 100, 450, 150, [](std::uint32_t v) { return v != kBg && v != 0x00FF00FFu; });
    EXPECT_GT(blended, 20);
}

TEST_F(HeadlessDisplay, StrokesOnlyTheBorder) {
    auto& c = display->beginFrame();
    c.strokeRect({100, 100, 300, 300}, Color{1, 1, 1, 1}, 10, 40);
    c.strokeRect({500, 100, 100, 100}, Color{1, 1, 1, 1}, 4);
    Png p = shoot();
    EXPECT_EQ(p.at(250, 105), 0xFFFFFFFFu);
    EXPECT_EQ(p.at(250, 250), kBg);
    EXPECT_EQ(p.at(101, 101), kBg);
    EXPECT_EQ(p.at(501, 150), 0xFFFFFFFFu);
    EXPECT_EQ(p.at(550, 150), kBg);
}

TEST_F(HeadlessDisplay, ClipsIntersectAndPopBack) {
    auto& c = display->beginFrame();
    c.pushClip({100, 100, 400, 400});
    c.pushClip({300, 300, 400, 400});                  // visible: 300..500
    c.fillRect({0, 0, 1080, 1920}, Color{1, 0, 0, 1});
    c.pushClip({900, 900, 10, 10});                    // no overlap: nothing at all
    c.fillRect({0, 0, 1080, 1920}, Color{0, 0, 1, 1});
    c.popClip();
    c.popClip();
    c.fillRect({100, 600, 50, 50}, Color{0, 1, 0, 1});  // outer clip again: 100..500, so cut off
    c.popClip();
    c.fillRect({600, 600, 50, 50}, Color{0, 1, 0, 1});  // no clip
    c.popClip();                                        // one too many: logged, harmless
    Png p = shoot();
    EXPECT_EQ(p.countNot(0xFF0000FF, 300, 300, 500, 500), 0);
    EXPECT_EQ(p.at(299, 400), kBg);
    EXPECT_EQ(p.at(500, 400), kBg);
    EXPECT_EQ(p.at(905, 905), kBg);
    EXPECT_EQ(p.at(120, 620), kBg);
    EXPECT_EQ(p.at(620, 620), 0x00FF00FFu);
}

TEST_F(HeadlessDisplay, EachFrameStartsClean) {
    auto& c = display->beginFrame();
    c.pushClip({0, 0, 10, 10});
    c.fillRect({0, 0, 1080, 1920}, Color{1, 0, 0, 1});
    auto& d = display->beginFrame();  // neither the drawing nor the clip survive
    d.fillRect({500, 500, 10, 10}, Color{0, 0, 1, 1});
    Png p = shoot();
    EXPECT_EQ(p.at(5, 5), kBg);
    EXPECT_EQ(p.at(505, 505), 0x0000FFFFu);
}

TEST_F(HeadlessDisplay, UnwritableScreenshotFailsCleanly) {
    display->beginFrame();
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "file") << "x";
    EXPECT_FALSE(display->saveScreenshot(dir / "file" / "shot.png"));
}

}  // namespace
