// What the stack can do at best for a typing frame: about 300 characters of 44 px text in three
// colours drawn into the 1080 x 1920 logical canvas, from one glyph atlas in one geometry call a
// frame. The window, renderer flags, scaling and 60 Hz pacing are the game's; the trace lines are
// the engine's, so scripts/bench reads both alike.
//   baseline_text FONT FRAMES [--headless]
#include <SDL.h>
#include <SDL_ttf.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common.h"

namespace {

constexpr int kFontSize = 44;
constexpr char kText[] =
    "A crew of broke bounty hunters drifts through the solar system in an old fishing trawler. Each "
    "episode is a new job that rarely pays, scored with jazz and blues. Behind the jokes, every one of "
    "them is running from a past. Their ship is named after a style of jazz, and the most talented one";

struct Glyph {
    SDL_FRect uv{};  // in texture coordinates
    float w = 0, h = 0, advance = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s FONT FRAMES [--headless]\n", argv[0]);
        return 2;
    }
    const bool headless = argc > 3 && std::strcmp(argv[3], "--headless") == 0;
    const long frames = std::atol(argv[2]);
    baseline::Screen screen;
    if (!screen.open(headless)) return 1;
    if (TTF_Init() != 0) return 1;
    TTF_Font* font = TTF_OpenFont(argv[1], kFontSize);
    if (!font) {
        std::fprintf(stderr, "cannot open %s: %s\n", argv[1], TTF_GetError());
        return 1;
    }

    // The atlas: every printable ASCII glyph in one row-packed surface, white, coloured per vertex.
    constexpr int kAtlas = 1024;
    SDL_Surface* atlas = SDL_CreateRGBSurfaceWithFormat(0, kAtlas, kAtlas, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(atlas, nullptr, 0);
    Glyph glyphs[128];
    int x = 0, y = 0, rowH = 0;
    for (char32_t c = 32; c < 127; ++c) {
        int minx, maxx, miny, maxy, adv;
        TTF_GlyphMetrics32(font, c, &minx, &maxx, &miny, &maxy, &adv);
        glyphs[c].advance = static_cast<float>(adv);
        SDL_Surface* g = TTF_RenderGlyph32_Blended(font, c, SDL_Color{255, 255, 255, 255});
        if (!g) continue;
        if (x + g->w > kAtlas) {
            x = 0;
            y += rowH + 1;
            rowH = 0;
        }
        SDL_SetSurfaceBlendMode(g, SDL_BLENDMODE_NONE);
        SDL_Rect dst{x, y, g->w, g->h};
        SDL_BlitSurface(g, nullptr, atlas, &dst);
        glyphs[c].uv = {static_cast<float>(x) / kAtlas, static_cast<float>(y) / kAtlas,
                        static_cast<float>(g->w) / kAtlas, static_cast<float>(g->h) / kAtlas};
        glyphs[c].w = static_cast<float>(g->w);
        glyphs[c].h = static_cast<float>(g->h);
        x += g->w + 1;
        rowH = std::max(rowH, g->h);
        SDL_FreeSurface(g);
    }
    SDL_Texture* tex = SDL_CreateTextureFromSurface(screen.renderer, atlas);
    SDL_FreeSurface(atlas);
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);

    const SDL_Color colours[3] = {{235, 235, 240, 255}, {255, 128, 0, 255}, {79, 163, 255, 255}};
    const int lineH = TTF_FontLineSkip(font);
    const std::size_t n = std::strlen(kText);
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;
    vertices.reserve(n * 4);
    indices.reserve(n * 6);

    baseline::Pacer pacer(headless);
    for (long frame = 0; frame < frames && !screen.quitRequested(); ++frame) {
        pacer.wait();
        const double start = baseline::steadySeconds();
        // Typing: the first `shown` characters are lit, each word in one of the three colours.
        const std::size_t shown = static_cast<std::size_t>(frame * 2) % (n + 1);
        vertices.clear();
        indices.clear();
        float px = 60, py = 400;
        int word = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const auto c = static_cast<unsigned char>(kText[i]);
            if (c == ' ') ++word;
            const Glyph& g = glyphs[c < 128 ? c : '?'];
            if (px + g.advance > 1020) {
                px = 60;
                py += static_cast<float>(lineH);
            }
            if (g.w > 0) {
                SDL_Color col = colours[word % 3];
                if (i >= shown) col.a = 0;
                const int base = static_cast<int>(vertices.size());
                const float x0 = px, y0 = py, x1 = px + g.w, y1 = py + g.h;
                const float u0 = g.uv.x, v0 = g.uv.y, u1 = g.uv.x + g.uv.w, v1 = g.uv.y + g.uv.h;
                vertices.push_back({{x0, y0}, col, {u0, v0}});
                vertices.push_back({{x1, y0}, col, {u1, v0}});
                vertices.push_back({{x1, y1}, col, {u1, v1}});
                vertices.push_back({{x0, y1}, col, {u0, v1}});
                indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
            }
            px += g.advance;
        }
        screen.beginFrame();
        SDL_RenderGeometry(screen.renderer, tex, vertices.data(), static_cast<int>(vertices.size()), indices.data(),
                           static_cast<int>(indices.size()));
        screen.present();
        baseline::traceFrame(frame, start);
    }
    SDL_DestroyTexture(tex);
    TTF_CloseFont(font);
    TTF_Quit();
    return 0;
}
