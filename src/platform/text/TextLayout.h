// @file Plain text broken into lines and placed glyph by glyph; colours kept apart from positions.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/text/RichText.h"

namespace platform {

class FontMetrics;

enum class TextAlign { Left, Center, Right };

struct LayoutParams {
    float width = 0;         // box width: wrapping limit and alignment reference
    bool wrap = true;
    TextAlign align = TextAlign::Left;
    float lineSpacing = 1;   // multiplies the font's line height
    friend bool operator==(const LayoutParams&, const LayoutParams&) = default;
};

class TextLayout {
public:
    struct Glyph {
        char32_t cp;
        float x, y;          // top-left of the glyph cell, relative to the layout's top-left
        Color color;
    };
    struct Line {
        std::size_t begin, end;   // glyph range, line break and trailing spaces included
        float width;              // without trailing spaces
    };

    TextLayout() = default;
    TextLayout(std::u32string text, const FontMetrics& font, const LayoutParams& params);

    // Colours only: positions stay as they are.
    void recolor(const std::vector<ColorRun>& runs, Color base);

    bool sameShape(const std::u32string& text, const FontMetrics* font, const LayoutParams& params) const {
        return font_ == font && params_ == params && text_ == text;
    }

    const std::u32string& text() const { return text_; }
    const std::vector<Glyph>& glyphs() const { return glyphs_; }
    const std::vector<Line>& lines() const { return lines_; }
    const FontMetrics* font() const { return font_; }
    const LayoutParams& params() const { return params_; }
    float width() const { return width_; }
    float height() const { return height_; }
    float lineHeight() const { return lineHeight_; }

private:
    std::u32string text_;
    const FontMetrics* font_ = nullptr;
    LayoutParams params_;
    std::vector<Glyph> glyphs_;
    std::vector<Line> lines_;
    float width_ = 0, height_ = 0, lineHeight_ = 0;
};

}  // namespace platform
