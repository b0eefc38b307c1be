// @file Canvas over an SDL_Renderer whose output is the 1080 x 1920 logical canvas.
#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include <SDL.h>

#include "platform/render/Canvas.h"

namespace platform {

class Font;

// Alive as long as its renderer: textures cached in shared sprites check it before they go.
struct RendererToken {
    SDL_Renderer* renderer;
};

class SdlCanvas final : public Canvas {
public:
    explicit SdlCanvas(SDL_Renderer* renderer);
    ~SdlCanvas() override;
    SdlCanvas(const SdlCanvas&) = delete;
    SdlCanvas& operator=(const SdlCanvas&) = delete;

    void fillRect(const Rect& r, Color c, float cornerRadius = 0) override;
    void strokeRect(const Rect& r, Color c, float thickness, float cornerRadius = 0) override;
    void drawSprite(const Sprite& s, const Rect& r, Color tint) override;
    void drawText(const TextLayout& layout, Vec2 origin, float opacity) override;
    void pushClip(const Rect& r) override;
    void popClip() override;

    // Start of a frame: no clipping left over. rasterScale: output pixels to a logical pixel in
    // this frame, the size at which SVG sprites are rasterised.
    void reset(float rasterScale = 1.0f);
    // Draws what is queued; before the frame is shown or read back.
    void flush();
    std::size_t cachedGlyphs() const { return glyphs_.size(); }

private:
    // A glyph's place in its font's atlas.
    struct GlyphTexture {
        SDL_Texture* texture = nullptr;   // the atlas page; null: nothing to draw (spaces, failed glyphs)
        float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
        float w = 0, h = 0, dx = 0;
    };
    // Glyphs are packed in rows onto square pages, one set of pages for each font and size.
    struct Atlas {
        std::vector<SDL_Texture*> pages;
        int side = 0, x = 0, y = 0, rowH = 0;
    };
    struct GlyphKey {
        const Font* font;
        char32_t cp;
        bool operator==(const GlyphKey&) const = default;
    };
    struct GlyphKeyHash {
        std::size_t operator()(const GlyphKey& k) const {
            return std::hash<const void*>()(k.font) ^ (std::hash<char32_t>()(k.cp) * 0x9E3779B97F4A7C15ull);
        }
    };

    const GlyphTexture& glyph(const Font& font, char32_t cp);
    SDL_Texture* spriteTexture(const Sprite& s);
    bool place(const Font& font, SDL_Surface* glyph, GlyphTexture& g);
    // The start of triangles for the batch, which is drawn when the texture changes, before any
    // other kind of drawing and at the end of the frame: one geometry call for many shapes.
    int batch(SDL_Texture* texture);
    void applyClip();
    bool clippedOut(float x, float y, float w, float h) const;
    void ringGeometry(const Rect& r, float radius, float outer, float inner, SDL_Color outerColor, SDL_Color innerColor);

    SDL_Renderer* renderer_;
    float rasterScale_ = 1.0f;
    std::shared_ptr<RendererToken> token_;
    std::unordered_map<GlyphKey, GlyphTexture, GlyphKeyHash> glyphs_;
    std::unordered_map<const Font*, Atlas> atlases_;
    std::vector<SDL_Rect> clips_;
    SDL_Texture* batchTexture_ = nullptr;
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
};

}  // namespace platform
