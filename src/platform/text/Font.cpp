#include "platform/text/Font.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <tuple>

#include <SDL_ttf.h>

#include "platform/services/Log.h"
#include "platform/services/ResourceDirs.h"

namespace platform {
namespace {

std::filesystem::path& fontDir() {
    static std::filesystem::path dir = findResourceDirs(executableDir(), {}).fonts;
    return dir;
}

// Fonts stay open for the whole run: glyph caches know them by address.
std::map<std::tuple<std::filesystem::path, bool, int>, std::unique_ptr<Font>>& openFonts() {
    static std::map<std::tuple<std::filesystem::path, bool, int>, std::unique_ptr<Font>> fonts;
    return fonts;
}

}  // namespace

void Font::setDirectory(std::filesystem::path dir) {
    if (dir.empty()) dir = findResourceDirs(executableDir(), {}).fonts;
    fontDir() = std::move(dir);
}

Font* Font::get(bool bold, float size) {
    const int px = std::clamp(static_cast<int>(std::lround(size)), 1, 512);
    auto& fonts = openFonts();
    auto key = std::make_tuple(fontDir(), bold, px);
    if (auto it = fonts.find(key); it != fonts.end()) return it->second.get();

    static std::set<std::filesystem::path> reported;
    if (!TTF_WasInit() && TTF_Init() != 0) {
        if (reported.insert("").second) log::errorf("Font: TTF_Init failed: {}", TTF_GetError());
        return nullptr;
    }
    const auto file = fontDir() / (bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf");
    TTF_Font* f = TTF_OpenFont(file.string().c_str(), px);
    if (!f) {
        if (reported.insert(file).second) log::errorf("Font: cannot open {}: {}", file.string(), TTF_GetError());
        return nullptr;
    }
    auto* font = new Font(f, px, bold);
    fonts.emplace(key, std::unique_ptr<Font>(font));
    return font;
}

int Font::rasterSize(float restSize, float size) {
    const auto pixels = [](float s) { return std::clamp(static_cast<int>(std::lround(s)), 1, 512); };
    const int rest = pixels(restSize), wanted = pixels(size);
    if (wanted == rest) return rest;
    constexpr double kStep = 1.25;
    constexpr double kSmallest = 6;  // smaller text is a smudge whatever it is drawn from
    double step = rest;
    if (wanted > rest) {
        while (step < wanted) step *= kStep;
    } else {
        while (step / kStep >= wanted && step / kStep >= kSmallest) step /= kStep;
    }
    return std::clamp(static_cast<int>(std::lround(step)), 1, 512);
}

Font::Font(TTF_Font* f, int size, bool bold)
    : font_(f), size_(size), bold_(bold), hasKerning_(TTF_GetFontKerning(f) != 0),
      lineHeight_(static_cast<float>(TTF_FontLineSkip(f))), ascent_(static_cast<float>(TTF_FontAscent(f))),
      table_(kTableSize, -1.0f) {}

Font::~Font() { TTF_CloseFont(font_); }

float Font::advance(char32_t cp) const {
    float* slot = nullptr;
    if (cp < kTableSize) {
        slot = &table_[cp];
        if (*slot >= 0) return *slot;
    } else if (auto it = other_.find(cp); it != other_.end()) {
        return it->second;
    }
    int adv = 0;
    if (cp == U'\n' || TTF_GlyphMetrics32(font_, static_cast<Uint32>(cp), nullptr, nullptr, nullptr, nullptr, &adv) != 0)
        adv = 0;
    const float a = static_cast<float>(adv);
    if (slot) *slot = a;
    else other_.emplace(cp, a);
    return a;
}

float Font::kerning(char32_t left, char32_t right) const {
    if (!hasKerning_ || left == U'\n') return 0;
    const unsigned long long key = (static_cast<unsigned long long>(left) << 32) | right;
    if (auto it = kerning_.find(key); it != kerning_.end()) return it->second;
    const int k = TTF_GetFontKerningSizeGlyphs32(font_, static_cast<Uint32>(left), static_cast<Uint32>(right));
    const float v = static_cast<float>(k);
    kerning_.emplace(key, v);
    return v;
}

int Font::overhang(char32_t cp) const {
    int minx = 0;
    if (TTF_GlyphMetrics32(font_, static_cast<Uint32>(cp), &minx, nullptr, nullptr, nullptr, nullptr) != 0) return 0;
    return std::min(minx, 0);
}

}  // namespace platform
