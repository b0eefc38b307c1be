// What the baselines share with the game: its window, renderer flags and logical canvas, its 60 Hz
// pacing and its trace lines ("trace first-frame NAME T", "trace frame N MS ms NAME").
#pragma once

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace baseline {

constexpr int kWidth = 1080, kHeight = 1920;

inline double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

inline void traceFrame(long frame, double start) {
    const double end = steadySeconds();
    std::fprintf(stderr, "trace frame %ld %.3f ms Baseline\n", frame + 1, (end - start) * 1000.0);
    if (frame == 0) std::fprintf(stderr, "trace first-frame Baseline %.6f\n", end);
}

// The game's window (half the logical size), or headless its full-size software surface.
struct Screen {
    SDL_Window* window = nullptr;
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    bool sdl = false;

    bool open(bool headless) {
        if (headless) {
            surface = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888);
            if (surface) renderer = SDL_CreateSoftwareRenderer(surface);
        } else {
            if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_AUDIO) != 0) return fail("SDL_Init");
            sdl = true;
            window = SDL_CreateWindow("Baseline", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWidth / 2,
                                      kHeight / 2, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
            if (!window) return fail("SDL_CreateWindow");
            SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
            renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC |
                                                          SDL_RENDERER_TARGETTEXTURE);
        }
        if (!renderer) return fail("renderer");
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
        return true;
    }
    static bool fail(const char* what) {
        std::fprintf(stderr, "baseline: %s failed: %s\n", what, SDL_GetError());
        return false;
    }

    // The logical canvas letterboxed and scaled into the window, the background filled.
    void beginFrame() {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        if (window) {
            int w = 0, h = 0;
            SDL_GetRendererOutputSize(renderer, &w, &h);
            const float scale = std::min(static_cast<float>(w) / kWidth, static_cast<float>(h) / kHeight);
            const SDL_Rect view{static_cast<int>((static_cast<float>(w) - kWidth * scale) * 0.5f),
                                static_cast<int>((static_cast<float>(h) - kHeight * scale) * 0.5f),
                                static_cast<int>(kWidth * scale), static_cast<int>(kHeight * scale)};
            SDL_RenderSetViewport(renderer, &view);
            SDL_RenderSetScale(renderer, scale, scale);
        }
        SDL_SetRenderDrawColor(renderer, 24, 26, 38, 255);
        const SDL_FRect all{0, 0, kWidth, kHeight};
        SDL_RenderFillRectF(renderer, &all);
    }
    void present() {
        if (window) SDL_RenderPresent(renderer);
        else SDL_RenderFlush(renderer);
    }
    bool quitRequested() {
        if (!sdl) return false;
        SDL_Event ev;
        bool quit = false;
        while (SDL_PollEvent(&ev))
            if (ev.type == SDL_QUIT) quit = true;
        return quit;
    }

    ~Screen() {
        if (renderer) SDL_DestroyRenderer(renderer);
        if (surface) SDL_FreeSurface(surface);
        if (window) SDL_DestroyWindow(window);
        if (sdl) SDL_Quit();
    }
};

// The engine's pacing: sleep out the rest of 1/60 s after a frame's work (none headless).
class Pacer {
public:
    explicit Pacer(bool headless) : headless_(headless) {}
    void wait() {
        if (headless_) return;
        const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
        std::uint64_t now = SDL_GetPerformanceCounter();
        if (last_ == 0) last_ = now - static_cast<std::uint64_t>(freq / 60.0);
        const double elapsed = static_cast<double>(now - last_) / freq;
        if (elapsed < 1.0 / 60.0) {
            SDL_Delay(static_cast<Uint32>((1.0 / 60.0 - elapsed) * 1000.0));
            now = SDL_GetPerformanceCounter();
        }
        last_ = now;
    }

private:
    bool headless_;
    std::uint64_t last_ = 0;
};

}  // namespace baseline
