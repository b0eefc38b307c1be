#include <filesystem>
#include <fstream>

#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/render/Display.h"
#include "render_png.h"

using platform::Color;
using platform::loadSprite;

namespace {

class Sprites : public ::testing::Test {
protected:
    std::filesystem::path dir = scratchDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    void SetUp() override { std::filesystem::create_directories(dir); }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // A 4 x 2 PNG: left half white, right half transparent.
    std::string writePng(const std::string& name) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 4, 2, 32, SDL_PIXELFORMAT_RGBA32);
        SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 0, 0, 0, 0));
        SDL_Rect left{0, 0, 2, 2};
        SDL_FillRect(s, &left, SDL_MapRGBA(s->format, 255, 255, 255, 255));
        auto file = (dir / name).string();
        IMG_SavePNG(s, file.c_str());
        SDL_FreeSurface(s);
        return file;
    }
    Png shoot(platform::Display& d) {
        d.present();
        EXPECT_TRUE(d.saveScreenshot(dir / "shot.png"));
        return Png::load(dir / "shot.png");
    }
};

TEST_F(Sprites, PngIsDrawnScaledAndTinted) {
    auto sprite = loadSprite(writePng("half.png"));
    ASSERT_TRUE(sprite->valid());
    EXPECT_EQ(sprite->width, 4);
    EXPECT_EQ(sprite->height, 2);
    EXPECT_EQ(loadSprite(sprite->path).get(), sprite.get());  // cached by path

    auto display = platform::Display::create(true, TQ_DEFAULT_FONTS_DIR, kLook);
    display->beginFrame().drawSprite(*sprite, {100, 100, 400, 200}, Color{1, 0, 0, 1});
    Png p = shoot(*display);
    EXPECT_EQ(p.at(150, 200), 0xFF0000FFu);  // white tinted red
    EXPECT_EQ(p.at(450, 200), kBg);          // transparent half
}

TEST_F(Sprites, SvgIsRasterisedAtTheAskedSize) {
    {
        std::ofstream f(dir / "box.svg");
        f << R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10" viewBox="0 0 10 10">)"
          << R"(<rect width="10" height="10" fill="#00ff00"/></svg>)";
    }
    auto big = loadSprite((dir / "box.svg").string(), 64, 64);
    auto small = loadSprite((dir / "box.svg").string(), 16, 16);
    ASSERT_TRUE(big->valid());
    EXPECT_EQ(big->width, 64);
    EXPECT_EQ(small->width, 16);  // another size is another sprite
    EXPECT_NE(big.get(), small.get());

    auto display = platform::Display::create(true, TQ_DEFAULT_FONTS_DIR, kLook);
    display->beginFrame().drawSprite(*big, {0, 0, 64, 64}, Color{1, 1, 1, 1});
    EXPECT_EQ(shoot(*display).at(32, 32), 0x00FF00FFu);
}

TEST_F(Sprites, BadFilesGiveInvalidSpritesThatDrawNothing) {
    std::ofstream(dir / "broken.png") << "not a png";
    auto display = platform::Display::create(true, TQ_DEFAULT_FONTS_DIR, kLook);
    auto& c = display->beginFrame();
    for (const std::string& path : {(dir / "broken.png").string(), (dir / "missing.png").string(),
                                    std::string("no/such/asset.svg")}) {
        auto s = loadSprite(path, 32, 32);
        ASSERT_NE(s, nullptr);
        EXPECT_FALSE(s->valid()) << path;
        c.drawSprite(*s, {0, 0, 1080, 1920}, Color{1, 1, 1, 1});
    }
    EXPECT_EQ(shoot(*display).countNot(kBg, 0, 0, 1080, 1920), 0);
}

TEST_F(Sprites, ASpriteOutlivesTheDisplayThatDrewIt) {
    auto sprite = loadSprite(writePng("again.png"));
    {
        auto first = platform::Display::create(true, TQ_DEFAULT_FONTS_DIR, kLook);
        first->beginFrame().drawSprite(*sprite, {0, 0, 40, 20}, Color{1, 1, 1, 1});
        first->present();
    }
    auto second = platform::Display::create(true, TQ_DEFAULT_FONTS_DIR, kLook);
    second->beginFrame().drawSprite(*sprite, {0, 0, 40, 20}, Color{0, 0, 1, 1});
    EXPECT_EQ(shoot(*second).at(5, 5), 0x0000FFFFu);
}

}  // namespace
