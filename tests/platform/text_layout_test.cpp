#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/text/TextBlock.h"
#include "platform/text/TextLayout.h"
#include "platform/text/Utf8.h"
#include "text_mock_font.h"

using platform::Color;
using platform::LayoutParams;
using platform::TextAlign;
using platform::TextLayout;

namespace {

std::vector<std::string> lineTexts(const TextLayout& l) {
    std::vector<std::string> out;
    for (const auto& line : l.lines())
        out.push_back(platform::encodeUtf8(std::u32string_view(l.text()).substr(line.begin, line.end - line.begin)));
    return out;
}

TextLayout lay(const std::string& utf8, const MockFont& font, float width, bool wrap = true,
               TextAlign align = TextAlign::Left) {
    return TextLayout(platform::decodeUtf8(utf8), font, LayoutParams{width, wrap, align, 1});
}

struct WrapCase {
    const char* name;
    std::string text;
    float width;
    bool wrap;
    std::vector<std::string> lines;
};

class TextWrap : public ::testing::TestWithParam<WrapCase> {};

TEST_P(TextWrap, BreaksLinesAtSpacesAndLineFeeds) {
    const WrapCase& c = GetParam();
    MockFont font;
    auto l = lay(c.text, font, c.width, c.wrap);
    EXPECT_EQ(lineTexts(l), c.lines);
    EXPECT_FLOAT_EQ(l.height(), 20.0f * static_cast<float>(c.lines.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextWrap,
    ::testing::Values(
        WrapCase{"fits", "hello world", 200, true, {"hello world"}},
        WrapCase{"exact_fit", "abcd", 40, true, {"abcd"}},
        WrapCase{"at_space", "hello world", 60, true, {"hello ", "world"}},
        WrapCase{"several_words", "aa bb cc dd", 50, true, {"aa bb ", "cc dd"}},
        WrapCase{"spaces_hang_at_line_end", "aa   bb", 40, true, {"aa   ", "bb"}},
        WrapCase{"long_word_is_cut", "abcdefgh", 30, true, {"abc", "def", "gh"}},
        WrapCase{"long_word_after_short", "a bcdefg", 30, true, {"a ", "bcd", "efg"}},
        WrapCase{"line_feed_kept", "ab\ncd", 200, true, {"ab\n", "cd"}},
        WrapCase{"trailing_line_feed_opens_a_line", "ab\n", 200, true, {"ab\n", ""}},
        WrapCase{"blank_line", "a\n\nb", 200, true, {"a\n", "\n", "b"}},
        WrapCase{"no_wrap", "hello world", 60, false, {"hello world"}},
        WrapCase{"no_wrap_keeps_line_feeds", "hello\nworld", 10, false, {"hello\n", "world"}},
        WrapCase{"cyrillic", "Лиса бежала", 60, true, {"Лиса ", "бежала"}},
        WrapCase{"empty", "", 100, true, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TextLayout, AlignsEveryLineWithinTheBox) {
    MockFont font;
    struct Case { TextAlign align; float firstX, secondX; };
    for (const Case& c : {Case{TextAlign::Left, 0, 0}, Case{TextAlign::Center, 25, 40}, Case{TextAlign::Right, 50, 80}}) {
        auto l = lay("abcde fg", font, 100, true, c.align);  // one line: "abcde fg" is 80 wide
        EXPECT_FLOAT_EQ(l.glyphs()[0].x, c.align == TextAlign::Left ? 0 : c.align == TextAlign::Center ? 10 : 20);
        auto w = lay("abcde\nfg", font, 100, true, c.align);
        EXPECT_FLOAT_EQ(w.glyphs()[0].x, c.firstX);    // "abcde" 50 wide
        EXPECT_FLOAT_EQ(w.glyphs()[6].x, c.secondX);   // "fg" 20 wide
        EXPECT_FLOAT_EQ(w.glyphs()[6].y, 20);
    }
}

TEST(TextLayout, TrailingSpacesDoNotCountForAlignment) {
    MockFont font;
    auto l = lay("ab cd", font, 30, true, TextAlign::Right);  // "ab " then "cd"
    ASSERT_EQ(l.lines().size(), 2u);
    EXPECT_FLOAT_EQ(l.lines()[0].width, 20);
    EXPECT_FLOAT_EQ(l.glyphs()[0].x, 10);
}

TEST(TextLayout, KerningAppliesWithinALineOnly) {
    MockFont font;
    font.kern[{U'A', U'V'}] = -3;
    font.kern[{U' ', U'V'}] = -4;
    auto one = lay("AV", font, 100);
    EXPECT_FLOAT_EQ(one.glyphs()[1].x, 7);
    EXPECT_FLOAT_EQ(one.width(), 17);
    // After a wrap the first glyph of the new line starts at the margin, not kerned to the space.
    auto wrapped = lay("AA V", font, 30);
    ASSERT_EQ(wrapped.lines().size(), 2u);
    EXPECT_FLOAT_EQ(wrapped.glyphs()[3].x, 0);
    EXPECT_FLOAT_EQ(wrapped.glyphs()[3].y, 20);
}

TEST(TextLayout, UsesEachCharactersOwnWidth) {
    MockFont font;
    font.widths[U'i'] = 4;
    font.widths[U'W'] = 18;
    auto l = lay("iW i", font, 25);  // "iW" = 22 fits, " i" does not
    EXPECT_EQ(lineTexts(l), (std::vector<std::string>{"iW ", "i"}));
    EXPECT_FLOAT_EQ(l.glyphs()[1].x, 4);
}

TEST(TextLayout, LineSpacingScalesLineHeight) {
    MockFont font;
    TextLayout l(U"a\nb", font, LayoutParams{100, true, TextAlign::Left, 1.5f});
    EXPECT_FLOAT_EQ(l.glyphs()[2].y, 30);
    EXPECT_FLOAT_EQ(l.height(), 60);
}

// What the typewriters rely on: hidden characters take their place, so every step of a typed text
// has exactly the glyph positions of the finished text.
TEST(TextLayout, HiddenTextWrapsExactlyLikeTheFinishedText) {
    MockFont font;
    const float width = 90;
    const std::string finished = "A <#FF8000>quick fox</color> jumped over the lazy dog... \n";
    platform::TextBlock block;
    block.setText(finished);
    const TextLayout done = block.layout(font, {width, true, TextAlign::Left, 1}, Color{});
    ASSERT_GT(done.lines().size(), 2u);

    const std::vector<std::string> steps = {
        "A<#00000000> quick fox jumped over the lazy dog... \n</color>",
        "A <#FF8000>qu</color><#00000000>ick fox jumped over the lazy dog... \n</color>",
        "A <#FF8000>quick fox</color> jumped ov<#00000000>er the lazy dog... \n</color>",
        "A <#FF8000>quick fox</color> jumped over the lazy dog... \n<#00000000></color>",
        "ab<#00000000>cd</color>",
    };
    for (std::size_t s = 0; s + 1 < steps.size(); ++s) {
        platform::TextBlock step;
        step.setText(steps[s]);
        const TextLayout& l = step.layout(font, {width, true, TextAlign::Left, 1}, Color{});
        ASSERT_EQ(l.glyphs().size(), done.glyphs().size()) << steps[s];
        for (std::size_t i = 0; i < l.glyphs().size(); ++i) {
            EXPECT_EQ(l.glyphs()[i].x, done.glyphs()[i].x) << steps[s] << " glyph " << i;
            EXPECT_EQ(l.glyphs()[i].y, done.glyphs()[i].y) << steps[s] << " glyph " << i;
        }
    }
    // "ab<#00000000>cd</color>" wraps exactly like "abcd".
    platform::TextBlock hidden, plain;
    hidden.setText(steps.back());
    plain.setText("abcd");
    const auto& h = hidden.layout(font, {25, true, TextAlign::Left, 1}, Color{});
    const auto& p = plain.layout(font, {25, true, TextAlign::Left, 1}, Color{});
    EXPECT_EQ(lineTexts(h), lineTexts(p));
    EXPECT_EQ(h.glyphs()[3].color.a, 0.0f);
    EXPECT_EQ(p.glyphs()[3].color.a, 1.0f);
}

TEST(TextBlock, RetaggingTheSameWordsOnlyRecolours) {
    MockFont font;
    const LayoutParams at100{100, true, TextAlign::Left, 1};
    platform::TextBlock block;
    block.setText("ab<#00000000>cdef</color>");
    block.layout(font, at100, Color{});
    const int measuredOnce = font.measured;
    ASSERT_GT(measuredOnce, 0);

    EXPECT_FALSE(block.setText("abc<#00000000>def</color>"));
    const TextLayout& l = block.layout(font, at100, Color{});
    EXPECT_EQ(block.layoutsBuilt(), 1u);
    EXPECT_EQ(font.measured, measuredOnce);  // no new measuring at all
    EXPECT_EQ(l.glyphs()[2].color.a, 1.0f);
    EXPECT_EQ(l.glyphs()[3].color.a, 0.0f);

    // The base colour of untagged text changes without a layout too.
    const TextLayout& red = block.layout(font, at100, Color{1, 0, 0, 1});
    EXPECT_EQ(red.glyphs()[0].color, (Color{1, 0, 0, 1}));
    EXPECT_EQ(block.layoutsBuilt(), 1u);
}

TEST(TextBlock, NewWordsOrAnotherBoxLayOutAgain) {
    MockFont font, bigger;
    bigger.widths[U'a'] = 30;
    const LayoutParams at100{100, true, TextAlign::Left, 1}, at50{50, true, TextAlign::Left, 1};
    platform::TextBlock block;
    block.setText("abc abc");
    block.layout(font, at100, Color{});
    EXPECT_TRUE(block.setText("abc abd"));
    block.layout(font, at100, Color{});
    EXPECT_EQ(block.layoutsBuilt(), 2u);

    EXPECT_EQ(block.layout(font, at50, Color{}).lines().size(), 2u);
    EXPECT_EQ(block.layoutsBuilt(), 3u);
    block.layout(font, at100, Color{});  // asked before: still cached
    EXPECT_EQ(block.layoutsBuilt(), 3u);
    block.layout(bigger, at100, Color{});  // another font is another layout
    EXPECT_EQ(block.layoutsBuilt(), 4u);

    // Colour changes made while a layout was out of use still reach it.
    block.setText("abc <#FF0000FF>abd</color>");
    EXPECT_EQ(block.layout(font, at50, Color{}).glyphs()[4].color, Color::hex(0xFF0000FF));
    EXPECT_EQ(block.layoutsBuilt(), 4u);
}

}  // namespace
