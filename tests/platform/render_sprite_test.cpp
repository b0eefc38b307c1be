#include <filesystem>
#include <fstream>

#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/core/Engine.h"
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

    // A w x h PNG (4 x 2 unless told): left half white, right half transparent.
    std::string writePng(const std::string& name, int w = 4, int h = 2) {
        std::filesystem::create_directories((dir / name).parent_path());
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
        SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 0, 0, 0, 0));
        SDL_Rect left{0, 0, w / 2, h};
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

TEST_F(Sprites, AnAssetPathIsReadFromTheRunningEnginesAssets) {
    writePng("first/art/x.png", 4, 2);
    writePng("second/art/x.png", 8, 8);
    auto run = [&](const char* assets) {
        auto opts = platform::EngineOptions::logicOnly();
        opts.assetsDir = dir / assets;
        opts.dataDir = dir / assets;
        platform::Engine engine(opts);
        return loadSprite("art/x.png");
    };
    const auto first = run("first");  // still held, so still cached
    EXPECT_EQ(first->width, 4);
    EXPECT_EQ(run("second")->width, 8) << "a later run must not see the first run's art";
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

// The pixels are a passing stage: an SVG is rasterised when first drawn, and once a sprite is a
// texture its copy in memory goes, read again from the file by any other display.
TEST_F(Sprites, PixelsAreMadeWhenDrawnAndDroppedOnceTheyAreATexture) {
    {
        std::ofstream f(dir / "lazy.svg");
        f << R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10" viewBox="0 0 10 10">)"
          << R"(<rect width="10" height="10" fill="#0000ff"/></svg>)";
    }
    auto svg = loadSprite((dir / "lazy.svg").string(), 32, 32);
    auto png = loadSprite(writePng("kept.png"));
    ASSERT_TRUE(svg->valid());
    EXPECT_FALSE(svg->pixels);
    EXPECT_TRUE(png->pixels);  // its size is in the file

    for (int shot = 0; shot < 2; ++shot) {
        auto display = platform::Display::create(true, TQ_DEFAULT_FONTS_DIR, kLook);
        auto& c = display->beginFrame();
        c.drawSprite(*svg, {0, 0, 32, 32}, Color{1, 1, 1, 1});
        c.drawSprite(*png, {100, 0, 40, 20}, Color{1, 1, 1, 1});
        EXPECT_FALSE(svg->pixels);
        EXPECT_FALSE(png->pixels);
        Png p = shoot(*display);
        EXPECT_EQ(p.at(16, 16), 0x0000FFFFu) << "display " << shot;
        EXPECT_EQ(p.at(105, 5), 0xFFFFFFFFu) << "display " << shot;
    }
}

// A file that stops being readable after it was loaded is logged when drawn, and draws nothing.
TEST_F(Sprites, AnSvgDamagedBeforeItsFirstDrawDrawsNothing) {
    std::ofstream(dir / "later.svg") << R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10">)";
    auto s = loadSprite((dir / "later.svg").string(), 32, 32);
    ASSERT_TRUE(s->valid());
    std::filesystem::remove(dir / "later.svg");
    auto display = platform::Display::create(true, TQ_DEFAULT_FONTS_DIR, kLook);
    display->beginFrame().drawSprite(*s, {0, 0, 1080, 1920}, Color{1, 1, 1, 1});
    EXPECT_FALSE(s->valid());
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
