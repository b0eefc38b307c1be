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

SDL_Surface* loadSurface(const std::filesystem::path& file, int w, int h) {
    SDL_RWops* rw = SDL_RWFromFile(file.string().c_str(), "rb");
    if (!rw) return nullptr;
    if (lowerExtension(file) == ".svg") {
        SDL_Surface* s = IMG_LoadSizedSVG_RW(rw, w, h);
        SDL_RWclose(rw);
        return s;
    }
    return IMG_Load_RW(rw, 1);
}

}  // namespace

std::shared_ptr<Sprite> loadSprite(const std::string& assetPath, int rasterWidth, int rasterHeight) {
    // Known by the file itself: a later run on other assets reads its own art under the same name.
    std::filesystem::path file(assetPath);
    if (file.is_relative()) file = Application::assetsDir() / file;
    static std::map<std::tuple<std::filesystem::path, int, int>, std::shared_ptr<Sprite>> cache;
    const auto key = std::make_tuple(file, rasterWidth, rasterHeight);
    if (auto it = cache.find(key); it != cache.end()) return it->second;

    auto sprite = std::make_shared<Sprite>();
    sprite->path = assetPath;

    SDL_Surface* raw = loadSurface(file, std::max(0, rasterWidth), std::max(0, rasterHeight));
    if (!raw) {
        log::errorf("Sprite: cannot load {}: {}", file.string(), IMG_GetError());
    } else {
        // One pixel format for every sprite, whatever the file had.
        SDL_Surface* rgba = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(raw);
        if (!rgba || rgba->w <= 0 || rgba->h <= 0) {
            log::errorf("Sprite: unusable image {}: {}", file.string(), SDL_GetError());
            if (rgba) SDL_FreeSurface(rgba);
        } else {
            sprite->width = rgba->w;
            sprite->height = rgba->h;
            sprite->pixels = std::shared_ptr<void>(rgba, [](void* p) { SDL_FreeSurface(static_cast<SDL_Surface*>(p)); });
        }
    }
    cache.emplace(key, sprite);
    return sprite;
}

}  // namespace platform
