// The contrast check's measurement (tests/tools/contrast_measure.h) on drawn fixtures: it must
// find the text's colour among antialiased edges, and must not mistake faint text for none.
#include <gtest/gtest.h>

#include "../tools/contrast_measure.h"

namespace {

using contrast::Rgb;

// A 100 × 40 box of background with a "glyph" block of text colour and an antialiased rim.
contrast::Picture label(Rgb bg, Rgb text) {
    contrast::Picture p;
    p.width = 100;
    p.height = 40;
    p.rgba.resize(100 * 40 * 4);
    auto put = [&](int x, int y, Rgb c) {
        const std::size_t i = (static_cast<std::size_t>(y) * 100 + static_cast<std::size_t>(x)) * 4;
        p.rgba[i] = static_cast<std::uint8_t>(c.r);
        p.rgba[i + 1] = static_cast<std::uint8_t>(c.g);
        p.rgba[i + 2] = static_cast<std::uint8_t>(c.b);
        p.rgba[i + 3] = 255;
    };
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 100; ++x) {
            const bool core = x >= 20 && x < 60 && y >= 12 && y < 28;
            const bool rim = !core && x >= 18 && x < 62 && y >= 10 && y < 30;
            // Antialiasing: the rim spreads over eight shades between the two.
            const int k = 1 + (x + y) % 8;
            const Rgb mid{bg.r + (text.r - bg.r) * k / 9, bg.g + (text.g - bg.g) * k / 9, bg.b + (text.b - bg.b) * k / 9};
            put(x, y, core ? text : rim ? mid : bg);
        }
    return p;
}

TEST(ContrastMeasure, FindsTheTextColourAndRatesItAgainstTheBackground) {
    struct Case {
        const char* what;
        Rgb bg, text;
        double ratio;
    };
    const Case cases[] = {
        {"light label on the orange button", {0xFF, 0x80, 0x00}, {0xF4, 0xEC, 0xFF}, 2.19},
        {"ink label on the orange button", {0xFF, 0x80, 0x00}, {0x1B, 0x15, 0x30}, 6.97},
        // 38 apart, summed over the channels: once passed by as no text at all.
        {"dim kind label on the background", {0x1B, 0x15, 0x30}, {0x32, 0x1F, 0x2B}, 1.14},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const contrast::Measurement m = contrast::measureText(label(c.bg, c.text), {0, 0, 100, 40});
        ASSERT_TRUE(m.hasText);
        EXPECT_EQ(m.background.r, c.bg.r);
        EXPECT_EQ(m.text.r, c.text.r);
        EXPECT_NEAR(m.ratio, c.ratio, 0.05);
    }
}

TEST(ContrastMeasure, APlainBoxHasNoText) {
    const contrast::Measurement m = contrast::measureText(label({0x2D, 0x25, 0x50}, {0x2D, 0x25, 0x50}), {0, 0, 100, 40});
    EXPECT_FALSE(m.hasText);
}

}  // namespace
