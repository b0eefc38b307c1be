// @file What components draw on: filled and rounded rectangles, sprites, glyph runs, clipping.
//
// Coordinates are logical pixels of the 1080 x 1920 portrait canvas; the display backend scales
// and letterboxes them into the window.
#pragma once

#include <memory>
#include <string>

#include "platform/core/Math.h"

namespace platform {

// A loaded image (PNG or SVG). Shared; textures are made lazily per display.
struct Sprite {
    std::string path;
    int width = 0;
    int height = 0;
    std::shared_ptr<void> pixels;   // backend-owned surface
    std::shared_ptr<void> texture;  // backend-owned texture cache
    bool valid() const { return width > 0 && height > 0; }
};

// Loads an image from the assets; an unreadable file is logged and yields an invalid sprite.
std::shared_ptr<Sprite> loadSprite(const std::string& assetPath, int rasterWidth = 0, int rasterHeight = 0);

class TextLayout;

class Canvas {
public:
    virtual ~Canvas() = default;
    virtual void fillRect(const Rect& r, Color c, float cornerRadius = 0) = 0;
    virtual void strokeRect(const Rect& r, Color c, float thickness, float cornerRadius = 0) = 0;
    virtual void drawSprite(const Sprite& s, const Rect& r, Color tint) = 0;
    // Draws a laid-out rich text with its top-left at origin, every glyph in its own colour
    // multiplied by the label opacity.
    virtual void drawText(const TextLayout& layout, Vec2 origin, float opacity) = 0;
    // Nested clipping rectangles (scroll views).
    virtual void pushClip(const Rect& r) = 0;
    virtual void popClip() = 0;
};

}  // namespace platform
