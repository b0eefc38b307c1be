// Widgets drawn on the offscreen display: what a player would see lands where expected.
#include <SDL.h>
#include <SDL_image.h>

#include <cstring>
#include <filesystem>

#include "platform/render/Display.h"
#include "platform/ui/Image.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Switch.h"
#include "ui_fixture.h"

using namespace platform;
using uitest::UiFixture;

namespace {

void renderTree(GameObject& o, Canvas& canvas) {
    if (!o.activeSelf()) return;
    for (auto& c : o.components()) c->render(canvas);
    for (auto& c : o.components()) c->beginChildren(canvas);
    for (auto& ch : o.children()) renderTree(*ch, canvas);
    for (auto it = o.components().rbegin(); it != o.components().rend(); ++it) (*it)->endChildren(canvas);
}

struct Pixel {
    int r, g, b;
};

Pixel pixelAt(SDL_Surface* s, int x, int y) {
    Uint32 v = 0;
    auto* p = static_cast<Uint8*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel;
    std::memcpy(&v, p, s->format->BytesPerPixel);
    Uint8 r, g, b;
    SDL_GetRGB(v, s->format, &r, &g, &b);
    return {r, g, b};
}

}  // namespace

TEST_F(UiFixture, SwitchAndClippedScrollContentDrawWhereExpected) {
    auto display = Display::create(true, TQ_DEFAULT_FONTS_DIR);
    ASSERT_NE(display, nullptr);
    GameObject* sw = object("Switch", {100, 100, 200, 80});
    sw->addComponent<Switch>(true);
    GameObject* view = object("Scroll", {100, 400, 600, 300});
    auto* sv = view->addComponent<ScrollView>();
    GameObject* content = view->addChild("Content");
    content->size = {600, 1200};
    content->addComponent<Image>()->color = {1, 0, 0, 1};
    sv->setContent(content);
    layoutTree(*sw);
    layoutTree(*view);
    Canvas& canvas = display->beginFrame();
    renderTree(*sw, canvas);
    renderTree(*view, canvas);
    display->present();
    auto png = std::filesystem::path(TQ_BINARY_DIR) / "test-output" / "ui_widgets.png";
    ASSERT_TRUE(display->saveScreenshot(png));
    SDL_Surface* shot = IMG_Load(png.string().c_str());
    ASSERT_NE(shot, nullptr);
    Pixel knob = pixelAt(shot, 255, 140);    // knob at the on end: white
    Pixel track = pixelAt(shot, 130, 140);  // the track's on colour shows on the left
    Pixel inside = pixelAt(shot, 300, 550);
    Pixel below = pixelAt(shot, 300, 800);  // content continues here but is clipped
    EXPECT_GT(knob.r, 230);
    EXPECT_GT(knob.g, 230);
    EXPECT_GT(track.g, track.r);
    EXPECT_GT(inside.r, 200);
    EXPECT_LT(inside.g, 60);
    EXPECT_LT(below.r, 120);
    SDL_FreeSurface(shot);
}
