// Reads back a saved screenshot for pixel checks.
#pragma once

#include "platform/render/Display.h"

#include <cstdint>
#include <filesystem>
#include <vector>

#include <SDL.h>
#include <SDL_image.h>

#include "platform/core/Math.h"

struct Png {
    int w = 0, h = 0;
    std::vector<std::uint32_t> px;  // 0xRRGGBBAA

    static Png load(const std::filesystem::path& file) {
        Png p;
        SDL_Surface* raw = IMG_Load(file.string().c_str());
        if (!raw) return p;
        SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA8888, 0);
        SDL_FreeSurface(raw);
        p.w = s->w;
        p.h = s->h;
        p.px.resize(static_cast<std::size_t>(p.w * p.h));
        for (int y = 0; y < p.h; ++y)
            for (int x = 0; x < p.w; ++x)
                p.px[static_cast<std::size_t>(y * p.w + x)] =
                    static_cast<const std::uint32_t*>(s->pixels)[y * (s->pitch / 4) + x];
        SDL_FreeSurface(s);
        return p;
    }
    std::uint32_t at(int x, int y) const { return px[static_cast<std::size_t>(y * w + x)] | 0xFFu; }
    // Pixels in the rectangle that differ from `colour` (alpha ignored).
    int countNot(std::uint32_t colour, int x0, int y0, int x1, int y1) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += at(x, y) != (colour | 0xFFu);
        return n;
    }
    int countWhere(int x0, int y0, int x1, int y1, bool (*pred)(std::uint32_t)) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += pred(at(x, y));
        return n;
    }
};

inline constexpr std::uint32_t kBg = 0x1B1530FF;
// What the render tests draw on: a background of their own, not black, so an undrawn pixel shows.
inline const platform::DisplayLook kLook{"render test", platform::Color::hex(kBg)};

inline std::filesystem::path scratchDir(const std::string& name) {
    auto d = std::filesystem::temp_directory_path() / ("tq_render_" + std::to_string(::getpid())) / name;
    std::filesystem::remove_all(d);
    return d;
}
