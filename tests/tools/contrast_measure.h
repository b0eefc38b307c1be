// @file Measures how a label's text stands out from what is drawn behind it, from the pixels of
// a rendered frame: the background is the commonest colour in the text's box, the text colour
// the commonest among the pixels that stand out of it (the glyph cores share one colour, the
// antialiased edges spread over many shades).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

namespace contrast {

struct Rgb {
    int r = 0, g = 0, b = 0;
};

inline double channel(int v) {
    const double c = v / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

inline double luminance(Rgb c) { return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b); }

inline double ratio(Rgb a, Rgb b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// An RGBA picture, rows top to bottom.
struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
    Rgb at(int x, int y) const {
        const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
        return {rgba[i], rgba[i + 1], rgba[i + 2]};
    }
};

struct Box {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // x1, y1 excluded
    bool empty() const { return x1 <= x0 || y1 <= y0; }
    long area() const { return empty() ? 0 : static_cast<long>(x1 - x0) * (y1 - y0); }
};

struct Measurement {
    bool hasText = false;  // enough pixels stand out of the background to be glyphs
    Rgb background, text;  // text: of the colours found in the glyphs, the one with the least contrast
    double ratio = 0;
    long inkPixels = 0;
};

inline int distance(Rgb a, Rgb b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }

// inkDistance: how far (summed over the channels) a pixel must be from the background to count
// as a glyph's.
inline Measurement measure(const Picture& pic, Box box, int inkDistance = 40) {
    Measurement m;
    box.x0 = std::clamp(box.x0, 0, pic.width);
    box.x1 = std::clamp(box.x1, 0, pic.width);
    box.y0 = std::clamp(box.y0, 0, pic.height);
    box.y1 = std::clamp(box.y1, 0, pic.height);
    if (box.empty()) return m;
    auto key = [](Rgb c) { return (c.r << 16) | (c.g << 8) | c.b; };
    std::map<int, long> counts;
    for (int y = box.y0; y < box.y1; ++y)
        for (int x = box.x0; x < box.x1; ++x) ++counts[key(pic.at(x, y))];
    const auto bg = std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; });
    m.background = {(bg->first >> 16) & 0xFF, (bg->first >> 8) & 0xFF, bg->first & 0xFF};

    // Glyph pixels, binned by colour (3 bits dropped per channel).
    struct Bin {
        long n = 0, r = 0, g = 0, b = 0;
    };
    std::map<int, Bin> bins;
    for (int y = box.y0; y < box.y1; ++y)
        for (int x = box.x0; x < box.x1; ++x) {
            const Rgb c = pic.at(x, y);
            if (distance(c, m.background) <= inkDistance) continue;
            ++m.inkPixels;
            Bin& bin = bins[key({c.r >> 3, c.g >> 3, c.b >> 3})];
            ++bin.n;
            bin.r += c.r;
            bin.g += c.g;
            bin.b += c.b;
        }
    if (m.inkPixels < std::max<long>(12, box.area() / 500)) return m;
    m.hasText = true;
    // The glyphs' own colour is the commonest shade among them (the antialiased edges spread
    // over many); a coloured fragment counts too once it holds a good share and stands apart
    // from both, so a faint rim or shadow inside the box does not.
    const Bin* top = nullptr;
    for (auto& [k, bin] : bins)
        if (!top || bin.n > top->n) top = &bin;
    auto colourOf = [](const Bin& b) {
        return Rgb{static_cast<int>(b.r / b.n), static_cast<int>(b.g / b.n), static_cast<int>(b.b / b.n)};
    };
    m.text = colourOf(*top);
    m.ratio = ratio(m.text, m.background);
    const long share = std::max<long>(6, m.inkPixels * 7 / 100);
    for (auto& [k, bin] : bins) {
        if (&bin == top || bin.n < share) continue;
        const Rgb c = colourOf(bin);
        if (distance(c, m.background) <= 120 || distance(c, m.text) <= 90) continue;
        if (const double r = ratio(c, m.background); r < m.ratio) {
            m.ratio = r;
            m.text = c;
        }
    }
    return m;
}

// A label's text: text barely apart from its background (a dim label the colour of the panel) is
// the worst case, not a blank, so a box with no clear glyphs is looked at again for faint ones.
inline Measurement measureText(const Picture& pic, Box box) {
    Measurement m = measure(pic, box);
    return m.hasText ? m : measure(pic, box, 6);
}

}  // namespace contrast
