// @file The game's TrueType fonts (regular and bold) at pixel sizes, opened once and kept.
#pragma once

#include <filesystem>
#include <unordered_map>
#include <vector>

#include "platform/text/FontMetrics.h"

typedef struct _TTF_Font TTF_Font;

namespace platform {

class Font final : public FontMetrics {
public:
    // Where DejaVuSans.ttf and DejaVuSans-Bold.ttf live; defaults to the build's copy.
    static void setDirectory(std::filesystem::path dir);
    // nullptr when the font file cannot be opened (logged once per file).
    static Font* get(bool bold, float size);
    // The pixel size a text resting at restSize is rasterised at while an animation shows it at
    // size: its resting size, else the nearest step at or above size on a ladder of 5/4 steps
    // from it, drawn scaled down to size. A text growing from nothing then opens a few sizes
    // (each a font, glyphs in the atlas), not one for every pixel it passes.
    static int rasterSize(float restSize, float size);

    ~Font() override;
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    float advance(char32_t cp) const override;
    float kerning(char32_t left, char32_t right) const override;
    float lineHeight() const override { return lineHeight_; }
    float ascent() const override { return ascent_; }

    TTF_Font* ttf() const { return font_; }
    int pixelSize() const { return size_; }
    bool bold() const { return bold_; }
    // Left bearing when it reaches left of the pen (the rendered glyph then starts there).
    int overhang(char32_t cp) const;

private:
    Font(TTF_Font* f, int size, bool bold);

    TTF_Font* font_;
    int size_;
    bool bold_;
    bool hasKerning_;
    float lineHeight_, ascent_;
    // Latin and Cyrillic fit in the table; anything else goes to the map.
    static constexpr char32_t kTableSize = 0x500;
    mutable std::vector<float> table_;
    mutable std::unordered_map<char32_t, float> other_;
    mutable std::unordered_map<unsigned long long, float> kerning_;
};

}  // namespace platform
