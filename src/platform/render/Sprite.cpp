#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <tuple>

#include <SDL.h>
#include <SDL_image.h>

#include "platform/render/Canvas.h"
#include "platform/services/Application.h"
#include "platform/services/Log.h"

namespace platform {
namespace {

std::string lowerExtension(const std::filesystem::path& p) {
    std::string ext = p.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

SDL_Surface* loadSurface(const std::filesystem::path& file, bool svg, int w, int h) {
    SDL_RWops* rw = SDL_RWFromFile(file.string().c_str(), "rb");
    if (!rw) return nullptr;
    if (svg) {
        SDL_Surface* s = IMG_LoadSizedSVG_RW(rw, w, h);
        SDL_RWclose(rw);
        return s;
    }
    return IMG_Load_RW(rw, 1);
}

// One pixel format for every sprite, whatever the file had.
std::shared_ptr<void> converted(SDL_Surface* raw) {
    if (!raw) return nullptr;
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(raw);
    if (argb && (argb->w <= 0 || argb->h <= 0)) {
        SDL_FreeSurface(argb);
        argb = nullptr;
    }
    if (!argb) return nullptr;
    return std::shared_ptr<void>(argb, [](void* p) { SDL_FreeSurface(static_cast<SDL_Surface*>(p)); });
}

bool looksLikeSvg(const std::filesystem::path& file) {
    SDL_RWops* rw = SDL_RWFromFile(file.string().c_str(), "rb");
    if (!rw) return false;
    const bool svg = IMG_isSVG(rw) != 0;
    SDL_RWclose(rw);
    return svg;
}

}  // namespace

std::shared_ptr<void> rasteriseSprite(const Sprite& sprite, int w, int h) {
    if (sprite.file.empty()) return nullptr;
    return converted(loadSurface(sprite.file, sprite.vector, sprite.vector ? w : 0, sprite.vector ? h : 0));
}

std::shared_ptr<Sprite> loadSprite(const std::string& assetPath, int rasterWidth, int rasterHeight) {
    // Held weakly: a scene's art goes with the scene, and the next one that asks reads it again.
    // Known by the file itself: a later run on other assets reads its own art under the same name.
    std::filesystem::path file(assetPath);
    if (file.is_relative()) file = Application::assetsDir() / file;
    static std::map<std::tuple<std::filesystem::path, int, int>, std::weak_ptr<Sprite>> cache;
    const auto key = std::make_tuple(file, rasterWidth, rasterHeight);
    if (auto it = cache.find(key); it != cache.end())
        if (auto alive = it->second.lock()) return alive;

    auto sprite = std::make_shared<Sprite>();
    sprite->path = assetPath;
    sprite->file = file.string();
    const bool svg = lowerExtension(file) == ".svg";

    if (svg && rasterWidth > 0 && rasterHeight > 0) {
        // Its size is the one asked for; rasterising waits for a display that draws it.
        if (looksLikeSvg(file)) {
            sprite->vector = true;
            sprite->width = rasterWidth;
            sprite->height = rasterHeight;
        } else {
            log::errorf("Sprite: cannot load {}: {}", file.string(),
                        std::filesystem::exists(file) ? "not an SVG image" : "no such file");
            sprite->file.clear();
        }
    } else if (auto pixels = converted(loadSurface(file, svg, std::max(0, rasterWidth), std::max(0, rasterHeight)))) {
        auto* surface = static_cast<SDL_Surface*>(pixels.get());
        sprite->vector = svg;
        sprite->width = surface->w;
        sprite->height = surface->h;
        sprite->pixels = std::move(pixels);
    } else {
        log::errorf("Sprite: cannot load {}: {}", file.string(), IMG_GetError());
        sprite->file.clear();
    }
    std::erase_if(cache, [](const auto& entry) { return entry.second.expired(); });
    cache[key] = sprite;
    return sprite;
}

}  // namespace platform
