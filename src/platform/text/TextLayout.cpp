#include "platform/text/TextLayout.h"

#include <algorithm>

#include "platform/text/FontMetrics.h"

namespace platform {
namespace {

bool isSpace(char32_t c) { return c == U' ' || c == U'\t'; }

// Tolerance so that a text measured at exactly its own width does not wrap on rounding noise.
constexpr float kFitSlack = 0.01f;

}  // namespace

TextLayout::TextLayout(std::u32string text, const FontMetrics& font, const LayoutParams& params)
    : text_(std::move(text)), font_(&font), params_(params) {
    const std::u32string& t = text_;
    const std::size_t n = t.size();
    // adv: the pen movement of a glyph, its kerning to the previous one included; kern shifts
    // the glyph itself.
    std::vector<float> adv(n, 0.0f), kern(n, 0.0f);
    auto advanceAt = [&](std::size_t i, std::size_t lineBegin) {
        kern[i] = i > lineBegin ? font.kerning(t[i - 1], t[i]) : 0.0f;
        return font.advance(t[i]) + kern[i];
    };

    std::size_t lineBegin = 0;
    std::size_t lastSpace = std::u32string::npos;
    float x = 0, ink = 0, inkBeforeSpace = 0;
    const float limit = params.width + kFitSlack;
    for (std::size_t i = 0; i < n; ++i) {
        const char32_t cp = t[i];
        if (cp == U'\n') {
            lines_.push_back({lineBegin, i + 1, ink});
            lineBegin = i + 1;
            x = ink = 0;
            lastSpace = std::u32string::npos;
            continue;
        }
        float a = advanceAt(i, lineBegin);
        if (isSpace(cp)) {
            if (lastSpace == std::u32string::npos || lastSpace + 1 != i) inkBeforeSpace = ink;
            adv[i] = a;
            x += a;
            lastSpace = i;
            continue;
        }
        if (params.wrap && i > lineBegin && x + a > limit) {
            if (lastSpace != std::u32string::npos) {
                lines_.push_back({lineBegin, lastSpace + 1, inkBeforeSpace});
                lineBegin = lastSpace + 1;
                lastSpace = std::u32string::npos;
                x = 0;
                for (std::size_t k = lineBegin; k < i; ++k) {
                    adv[k] = advanceAt(k, lineBegin);
                    x += adv[k];
                }
                ink = x;
                a = advanceAt(i, lineBegin);
            }
            // A word wider than the box is cut where it overflows.
            if (i > lineBegin && x + a > limit) {
                lines_.push_back({lineBegin, i, ink});
                lineBegin = i;
                x = ink = 0;
                a = advanceAt(i, lineBegin);
            }
        }
        adv[i] = a;
        x += a;
        ink = x;
    }
    if (n > 0) lines_.push_back({lineBegin, n, ink});

    lineHeight_ = font.lineHeight() * params.lineSpacing;
    glyphs_.resize(n);
    for (std::size_t l = 0; l < lines_.size(); ++l) {
        const Line& line = lines_[l];
        float pen = 0;
        if (params.align == TextAlign::Center) pen = (params.width - line.width) * 0.5f;
        else if (params.align == TextAlign::Right) pen = params.width - line.width;
        const float y = static_cast<float>(l) * lineHeight_;
        for (std::size_t i = line.begin; i < line.end; ++i) {
            glyphs_[i] = {t[i], pen + kern[i], y, Color{}};
            pen += adv[i];
        }
        width_ = std::max(width_, line.width);
    }
    height_ = static_cast<float>(lines_.size()) * lineHeight_;
}

void TextLayout::recolor(const std::vector<ColorRun>& runs, Color base) {
    const std::size_t n = glyphs_.size();
    for (std::size_t r = 0; r < runs.size(); ++r) {
        const std::size_t begin = std::min(runs[r].start, n);
        const std::size_t end = r + 1 < runs.size() ? std::min(runs[r + 1].start, n) : n;
        const Color c = runs[r].color.value_or(base);
        for (std::size_t i = begin; i < end; ++i) glyphs_[i].color = c;
    }
}

}  // namespace platform
