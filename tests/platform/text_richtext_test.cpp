#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/text/RichText.h"
#include "platform/text/Utf8.h"

using platform::Color;
using platform::ColorRun;
using platform::parseRichText;

namespace {

constexpr std::optional<Color> kBase = std::nullopt;
Color hex(unsigned v) { return Color::hex(v); }

struct ParseCase {
    const char* name;
    std::string input;
    std::string plain;
    std::vector<ColorRun> runs;
};

class RichTextParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(RichTextParse, StripsPairedTagsIntoRuns) {
    const ParseCase& c = GetParam();
    auto rt = parseRichText(c.input);
    EXPECT_EQ(platform::encodeUtf8(rt.text), c.plain);
    EXPECT_EQ(rt.runs, c.runs);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RichTextParse,
    ::testing::Values(
        ParseCase{"plain", "plain", "plain", {{0, kBase}}},
        ParseCase{"one_fragment", "A <#FF8000FF>fox</color> ran", "A fox ran",
                  {{0, kBase}, {2, hex(0xFF8000FF)}, {5, kBase}}},
        ParseCase{"side_by_side", "<#FF0000FF>ab</color><#00FF00FF>cd</color>", "abcd",
                  {{0, hex(0xFF0000FF)}, {2, hex(0x00FF00FF)}}},
        ParseCase{"closing_tag_any_case", "<#FF0000FF>ab</COLOR>c", "abc", {{0, hex(0xFF0000FF)}, {2, kBase}}},
        ParseCase{"nested_pops_back", "<#FF0000FF>a<#00FF00FF>b</color>c</color>d", "abcd",
                  {{0, hex(0xFF0000FF)}, {1, hex(0x00FF00FF)}, {2, hex(0xFF0000FF)}, {3, kBase}}},
        ParseCase{"six_digits_are_opaque", "<#FF8000>fox</color>", "fox", {{0, hex(0xFF8000FF)}}},
        ParseCase{"lower_case_hex", "<#ff8000aa>x</color>", "x", {{0, hex(0xFF8000AA)}}},
        ParseCase{"unclosed_open_is_literal", "<#FF0000FF>abc", "<#FF0000FF>abc", {{0, kBase}}},
        ParseCase{"unopened_close_is_literal", "abc</color>", "abc</color>", {{0, kBase}}},
        ParseCase{"malformed_open_is_literal", "<#FF00>x</color>", "<#FF00>x</color>", {{0, kBase}}},
        ParseCase{"non_hex_is_literal", "<#GG0000FF>x</color>", "<#GG0000FF>x</color>", {{0, kBase}}},
        ParseCase{"nine_digits_is_literal", "<#FF00000FF>x</color>", "<#FF00000FF>x</color>", {{0, kBase}}},
        ParseCase{"empty_pair_vanishes", "a<#FF0000FF></color>b", "ab", {{0, kBase}}},
        ParseCase{"cyrillic_hidden", "Лис <#00000000>бежал</color>", "Лис бежал", {{0, kBase}, {4, hex(0x00000000)}}},
        ParseCase{"typewriter_step", "A <#FF8000>f</color><#00000000>ox ran... \n</color>", "A fox ran... \n",
                  {{0, kBase}, {2, hex(0xFF8000FF)}, {3, hex(0x00000000)}}},
        ParseCase{"hidden_tail_left_open_by_last_step", "A fox ran... \n<#00000000></color>", "A fox ran... \n",
                  {{0, kBase}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Utf8, BadBytesBecomeReplacementCharacters) {
    EXPECT_EQ(platform::decodeUtf8("a\xFF" "b"), U"a\uFFFDb");
    EXPECT_EQ(platform::decodeUtf8("\xD0"), U"\uFFFD");            // cut in the middle of a letter
    EXPECT_EQ(platform::decodeUtf8("\xC0\xAF"), U"\uFFFD\uFFFD");  // overlong form
    EXPECT_EQ(platform::decodeUtf8(""), U"");
}

TEST(Utf8, RoundTripsEnglishAndRussian) {
    const std::string s = "Quiz — Викторина ё";
    EXPECT_EQ(platform::encodeUtf8(platform::decodeUtf8(s)), s);
    EXPECT_EQ(platform::decodeUtf8("Ёж").size(), 2u);
}

TEST(ResolveColors, RunsFallBackToTheBaseColour) {
    auto rt = parseRichText("a<#FF0000FF>b</color>c");
    std::vector<Color> out;
    const Color base{0, 0, 1, 1};
    platform::resolveColors(rt.runs, rt.text.size(), base, out);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0], base);
    EXPECT_EQ(out[1], hex(0xFF0000FF));
    EXPECT_EQ(out[2], base);
}

}  // namespace
