#include "platform/render/SdlCanvas.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <SDL_ttf.h>

#include "platform/services/Log.h"
#include "platform/text/Font.h"
#include "platform/text/TextLayout.h"

namespace platform {
namespace {

constexpr float kWidth = 1080.0f, kHeight = 1920.0f;
// Half the width of the soft edge of rounded shapes; a logical pixel looks smooth at any window size.
constexpr float kFeather = 0.5f;

Uint8 channel(float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }
SDL_Color toSdl(Color c) { return {channel(c.r), channel(c.g), channel(c.b), channel(c.a)}; }

int cornerSegments(float radius) { return std::clamp(static_cast<int>(radius / 3.0f), 3, 24); }

// Clockwise outline of a rounded rectangle grown by `offset` (negative shrinks), the same point
// count for every offset of one shape so that rings between two outlines pair up.
void outline(const Rect& r, float radius, float offset, int segs, std::vector<SDL_FPoint>& out) {
    out.clear();
    const float rr = std::max(0.0f, radius + offset);
    const float x0 = r.x - offset, y0 = r.y - offset, x1 = r.x + r.w + offset, y1 = r.y + r.h + offset;
    const SDL_FPoint centres[4] = {{x0 + rr, y0 + rr}, {x1 - rr, y0 + rr}, {x1 - rr, y1 - rr}, {x0 + rr, y1 - rr}};
    const float pi = std::numbers::pi_v<float>;
    const float starts[4] = {pi, 1.5f * pi, 0.0f, 0.5f * pi};
    for (int c = 0; c < 4; ++c)
        for (int s = 0; s <= segs; ++s) {
            const float a = starts[c] + 0.5f * pi * static_cast<float>(s) / static_cast<float>(segs);
            out.push_back({centres[c].x + std::cos(a) * rr, centres[c].y + std::sin(a) * rr});
        }
}

// The textures of one sprite: one for each raster size a display has drawn it at (a window's
// frames and its full-size screenshot frames).
struct SpriteTextures {
    struct Entry {
        SDL_Texture* texture;
        int w, h;
    };
    std::vector<Entry> made;
    std::weak_ptr<RendererToken> owner;
    explicit SpriteTextures(std::weak_ptr<RendererToken> o) : owner(std::move(o)) {}
    ~SpriteTextures() {
        // A dead renderer has already taken its textures with it.
        if (!owner.expired())
            for (auto& e : made) SDL_DestroyTexture(e.texture);
    }
    SpriteTextures(const SpriteTextures&) = delete;
    SpriteTextures& operator=(const SpriteTextures&) = delete;
};

}  // namespace

SdlCanvas::SdlCanvas(SDL_Renderer* renderer)
    : renderer_(renderer), token_(std::make_shared<RendererToken>(RendererToken{renderer})) {
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

SdlCanvas::~SdlCanvas() {
    for (auto& [font, atlas] : atlases_)
        for (SDL_Texture* t : atlas.pages) SDL_DestroyTexture(t);
    token_.reset();
}

int SdlCanvas::batch(SDL_Texture* texture) {
    if (texture != batchTexture_) flush();
    batchTexture_ = texture;
    return static_cast<int>(vertices_.size());
}

void SdlCanvas::flush() {
    if (!indices_.empty())
        SDL_RenderGeometry(renderer_, batchTexture_, vertices_.data(), static_cast<int>(vertices_.size()),
                           indices_.data(), static_cast<int>(indices_.size()));
    vertices_.clear();
    indices_.clear();
    batchTexture_ = nullptr;
}

void SdlCanvas::reset(float rasterScale) {
    flush();
    rasterScale_ = rasterScale;
    clips_.clear();
    applyClip();
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

bool SdlCanvas::clippedOut(float x, float y, float w, float h) const {
    float cx0 = 0, cy0 = 0, cx1 = kWidth, cy1 = kHeight;
    if (!clips_.empty()) {
        const SDL_Rect& c = clips_.back();
        cx0 = static_cast<float>(c.x);
        cy0 = static_cast<float>(c.y);
        cx1 = cx0 + static_cast<float>(c.w);
        cy1 = cy0 + static_cast<float>(c.h);
    }
    return w <= 0 || h <= 0 || x >= cx1 || y >= cy1 || x + w <= cx0 || y + h <= cy0;
}

void SdlCanvas::ringGeometry(const Rect& r, float radius, float outer, float inner, SDL_Color outerColor,
                             SDL_Color innerColor) {
    static thread_local std::vector<SDL_FPoint> a, b;
    const int segs = cornerSegments(radius);
    outline(r, radius, outer, segs, a);
    outline(r, radius, inner, segs, b);
    const int base = batch(nullptr);
    const int n = static_cast<int>(a.size());
    for (int i = 0; i < n; ++i) {
        vertices_.push_back({a[static_cast<std::size_t>(i)], outerColor, {0, 0}});
        vertices_.push_back({b[static_cast<std::size_t>(i)], innerColor, {0, 0}});
    }
    for (int i = 0; i < n; ++i) {
        const int j = (i + 1) % n;
        const int oi = base + 2 * i, ii = base + 2 * i + 1, oj = base + 2 * j, ij = base + 2 * j + 1;
        indices_.insert(indices_.end(), {oi, oj, ii, ii, oj, ij});
    }
}

void SdlCanvas::fillRect(const Rect& r, Color c, float cornerRadius) {
    if (c.a <= 0 || clippedOut(r.x - 1, r.y - 1, r.w + 2, r.h + 2)) return;
    const SDL_Color col = toSdl(c);
    const float radius = std::min({cornerRadius, r.w * 0.5f, r.h * 0.5f});
    if (radius <= kFeather) {
        flush();
        SDL_SetRenderDrawColor(renderer_, col.r, col.g, col.b, col.a);
        const SDL_FRect fr{r.x, r.y, r.w, r.h};
        SDL_RenderFillRectF(renderer_, &fr);
        return;
    }
    static thread_local std::vector<SDL_FPoint> pts;
    outline(r, radius, -kFeather, cornerSegments(radius), pts);
    const int base = batch(nullptr);
    vertices_.push_back({{r.x + r.w * 0.5f, r.y + r.h * 0.5f}, col, {0, 0}});
    const int n = static_cast<int>(pts.size());
    for (const SDL_FPoint& p : pts) vertices_.push_back({p, col, {0, 0}});
    for (int i = 0; i < n; ++i) indices_.insert(indices_.end(), {base, base + 1 + i, base + 1 + (i + 1) % n});
    SDL_Color clear = col;
    clear.a = 0;
    ringGeometry(r, radius, kFeather, -kFeather, clear, col);
}

void SdlCanvas::strokeRect(const Rect& r, Color c, float thickness, float cornerRadius) {
    if (c.a <= 0 || thickness <= 0 || clippedOut(r.x - 1, r.y - 1, r.w + 2, r.h + 2)) return;
    if (thickness < 1) {
        // Hairlines: full width, fainter.
        c.a *= thickness;
        thickness = 1;
    }
    thickness = std::min({thickness, r.w * 0.5f, r.h * 0.5f});
    const SDL_Color col = toSdl(c);
    const float radius = std::max(0.0f, std::min({cornerRadius, r.w * 0.5f, r.h * 0.5f}));
    if (radius <= kFeather) {
        ringGeometry(r, 0, 0, -thickness, col, col);
        return;
    }
    SDL_Color clear = col;
    clear.a = 0;
    ringGeometry(r, radius, kFeather, -kFeather, clear, col);
    ringGeometry(r, radius, -kFeather, -(thickness - kFeather), col, col);
    ringGeometry(r, radius, -(thickness - kFeather), -(thickness + kFeather), col, clear);
}

SDL_Texture* SdlCanvas::spriteTexture(const Sprite& constSprite) {
    // The texture is a cache of the sprite, made on first draw; sprites are never const objects.
    auto& s = const_cast<Sprite&>(constSprite);
    auto* holder = static_cast<SpriteTextures*>(s.texture.get());
    if (!holder || holder->owner.lock() != token_) {
        auto made = std::make_shared<SpriteTextures>(token_);
        holder = made.get();
        s.texture = std::move(made);
    }
    // An SVG is rasterised at the size the frame shows it; any other image is what its file holds.
    int w = s.width, h = s.height;
    if (s.vector && rasterScale_ != 1.0f) {
        w = std::max(1, static_cast<int>(std::lround(static_cast<float>(s.width) * rasterScale_)));
        h = std::max(1, static_cast<int>(std::lround(static_cast<float>(s.height) * rasterScale_)));
    }
    for (const auto& e : holder->made)
        if (!s.vector || (e.w == w && e.h == h)) return e.texture;

    std::shared_ptr<void> pixels = s.pixels;
    if (auto* have = static_cast<SDL_Surface*>(pixels.get()); !have || (s.vector && (have->w != w || have->h != h)))
        pixels = rasteriseSprite(s, w, h);
    if (!pixels) {
        log::errorf("Sprite: cannot load {}: {}; it is not drawn", s.file.empty() ? s.path : s.file, SDL_GetError());
        s.width = s.height = 0;
        return nullptr;
    }
    SDL_Texture* tex = SDL_CreateTextureFromSurface(renderer_, static_cast<SDL_Surface*>(pixels.get()));
    if (!tex) {
        log::errorf("Canvas: cannot make a texture of {}: {}", s.path, SDL_GetError());
        return nullptr;
    }
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
    holder->made.push_back({tex, w, h});
    // The texture holds the pixels now; the file gives them again to any other display.
    if (!s.file.empty()) s.pixels.reset();
    return tex;
}

void SdlCanvas::drawSprite(const Sprite& s, const Rect& r, Color tint) {
    if (!s.valid() || tint.a <= 0 || clippedOut(r.x, r.y, r.w, r.h)) return;
    SDL_Texture* tex = spriteTexture(s);
    if (!tex) return;
    flush();
    const SDL_Color col = toSdl(tint);
    SDL_SetTextureColorMod(tex, col.r, col.g, col.b);
    SDL_SetTextureAlphaMod(tex, col.a);
    const SDL_FRect dst{r.x, r.y, r.w, r.h};
    SDL_RenderCopyF(renderer_, tex, nullptr, &dst);
}

bool SdlCanvas::place(const Font& font, SDL_Surface* surf, GlyphTexture& g) {
    Atlas& atlas = atlases_[&font];
    constexpr int kPad = 2;  // clear pixels around each glyph: a scaled, filtered draw samples past its edge
    if (atlas.side == 0) {
        // About eight rows of glyphs to a page.
        const int want = static_cast<int>(font.lineHeight() * 8.0f);
        atlas.side = 128;
        while (atlas.side < want && atlas.side < 1024) atlas.side *= 2;
    }
    const int w = surf->w + kPad, h = surf->h + kPad;
    if (w > atlas.side || h > atlas.side) return false;
    if (!atlas.pages.empty() && atlas.x + w > atlas.side) {
        atlas.x = 0;
        atlas.y += atlas.rowH;
        atlas.rowH = 0;
    }
    if (atlas.pages.empty() || atlas.y + h > atlas.side) {
        SDL_Texture* page = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, atlas.side,
                                              atlas.side);
        if (!page) {
            log::errorf("Canvas: no glyph atlas page: {}", SDL_GetError());
            return false;
        }
        std::vector<Uint32> clear(static_cast<std::size_t>(atlas.side) * static_cast<std::size_t>(atlas.side), 0);
        SDL_UpdateTexture(page, nullptr, clear.data(), atlas.side * 4);
        SDL_SetTextureBlendMode(page, SDL_BLENDMODE_BLEND);
        atlas.pages.push_back(page);
        atlas.x = atlas.y = atlas.rowH = 0;
    }
    const SDL_Rect at{atlas.x + kPad / 2, atlas.y + kPad / 2, surf->w, surf->h};
    SDL_Surface* argb = surf->format->format == SDL_PIXELFORMAT_ARGB8888
                            ? surf
                            : SDL_ConvertSurfaceFormat(surf, SDL_PIXELFORMAT_ARGB8888, 0);
    if (!argb) return false;
    SDL_UpdateTexture(atlas.pages.back(), &at, argb->pixels, argb->pitch);
    if (argb != surf) SDL_FreeSurface(argb);
    const float side = static_cast<float>(atlas.side);
    g.texture = atlas.pages.back();
    g.u0 = static_cast<float>(at.x) / side;
    g.v0 = static_cast<float>(at.y) / side;
    g.u1 = static_cast<float>(at.x + at.w) / side;
    g.v1 = static_cast<float>(at.y + at.h) / side;
    atlas.x += w;
    atlas.rowH = std::max(atlas.rowH, h);
    return true;
}

const SdlCanvas::GlyphTexture& SdlCanvas::glyph(const Font& font, char32_t cp) {
    auto [it, inserted] = glyphs_.try_emplace(GlyphKey{&font, cp});
    if (!inserted) return it->second;
    GlyphTexture& g = it->second;
    if (cp == U' ' || cp == U'\t' || cp == U'\n' || cp == U'\u00A0') return g;
    SDL_Surface* surf = TTF_RenderGlyph32_Blended(font.ttf(), static_cast<Uint32>(cp), SDL_Color{255, 255, 255, 255});
    if (!surf) return g;  // no ink (or no glyph): nothing to draw
    g.w = static_cast<float>(surf->w);
    g.h = static_cast<float>(surf->h);
    g.dx = static_cast<float>(font.overhang(cp));
    if (!place(font, surf, g)) log::errorf("Canvas: no room for glyph U+{:04X} at {} px", static_cast<unsigned>(cp),
                                           font.pixelSize());
    SDL_FreeSurface(surf);
    return g;
}

void SdlCanvas::drawText(const TextLayout& layout, Vec2 origin, float opacity) {
    const auto* font = dynamic_cast<const Font*>(layout.font());
    if (!font || opacity <= 0) return;
    const float lineH = std::max(layout.lineHeight(), 1.0f);
    for (const TextLayout::Glyph& gl : layout.glyphs()) {
        const float a = gl.color.a * std::min(opacity, 1.0f);
        if (a * 255.0f < 0.5f) continue;  // hidden text keeps its place, but costs nothing
        const float x = origin.x + gl.x, y = origin.y + gl.y;
        if (clippedOut(x - lineH, y, lineH * 3, lineH)) continue;
        const GlyphTexture& g = glyph(*font, gl.cp);
        if (!g.texture) continue;
        const SDL_Color col = toSdl({gl.color.r, gl.color.g, gl.color.b, a});
        const float x0 = std::round(x + g.dx), y0 = std::round(y), x1 = x0 + g.w, y1 = y0 + g.h;
        const int base = batch(g.texture);
        vertices_.push_back({{x0, y0}, col, {g.u0, g.v0}});
        vertices_.push_back({{x1, y0}, col, {g.u1, g.v0}});
        vertices_.push_back({{x1, y1}, col, {g.u1, g.v1}});
        vertices_.push_back({{x0, y1}, col, {g.u0, g.v1}});
        indices_.insert(indices_.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
}

void SdlCanvas::pushClip(const Rect& r) {
    SDL_Rect next{static_cast<int>(std::floor(r.x)), static_cast<int>(std::floor(r.y)), 0, 0};
    next.w = std::max(0, static_cast<int>(std::ceil(r.x + r.w)) - next.x);
    next.h = std::max(0, static_cast<int>(std::ceil(r.y + r.h)) - next.y);
    if (!clips_.empty()) {
        SDL_Rect both{};
        if (!SDL_IntersectRect(&clips_.back(), &next, &both)) both = {next.x, next.y, 0, 0};
        next = both;
    }
    flush();
    clips_.push_back(next);
    applyClip();
}

void SdlCanvas::popClip() {
    if (clips_.empty()) {
        log::error("Canvas: popClip without pushClip");
        return;
    }
    flush();
    clips_.pop_back();
    applyClip();
}

void SdlCanvas::applyClip() {
    SDL_RenderSetClipRect(renderer_, clips_.empty() ? nullptr : &clips_.back());
}

}  // namespace platform
