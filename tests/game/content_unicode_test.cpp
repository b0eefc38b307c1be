// White space, punctuation and UTF-16 lengths of UTF-8 texts.
#include <gtest/gtest.h>

#include <string>

#include "game/content/Unicode.h"

using namespace game;

namespace {
std::string utf8(char32_t cp) {
    std::string s;
    if (cp < 0x80) s += static_cast<char>(cp);
    else if (cp < 0x800) {
        s += static_cast<char>(0xC0 | (cp >> 6));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        s += static_cast<char>(0xE0 | (cp >> 12));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (cp >> 18));
        s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return s;
}

constexpr char32_t kWhiteSpace[] = {
    0x0009, 0x000A, 0x000B, 0x000C, 0x000D, 0x0020, 0x0085, 0x00A0, 0x1680, 0x2000, 0x2001, 0x2002, 0x2003,
    0x2004, 0x2005, 0x2006, 0x2007, 0x2008, 0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000,
};
}  // namespace

TEST(ContentUnicode, WhiteSpaceIsExactlyThe25CodePoints) {
    static_assert(std::size(kWhiteSpace) == 25);
    int found = 0;
    for (char32_t cp = 0; cp < 0x10000; ++cp) {
        bool listed = std::find(std::begin(kWhiteSpace), std::end(kWhiteSpace), cp) != std::end(kWhiteSpace);
        EXPECT_EQ(isWhiteSpace(cp), listed) << std::hex << static_cast<unsigned>(cp);
        found += isWhiteSpace(cp) ? 1 : 0;
    }
    EXPECT_EQ(found, 25);
}

TEST(ContentUnicode, TrimRemovesEveryWhiteSpaceCodePointAtBothEnds) {
    for (char32_t cp : kWhiteSpace) {
        const auto ws = utf8(cp);
        EXPECT_EQ(trimWhiteSpace(ws + ws + "a b" + ws), "a b") << std::hex << static_cast<unsigned>(cp);
    }
    // Look-alikes without the property stay: zero width space, byte order mark, Mongolian vowel separator.
    for (char32_t cp : {U'\u200B', U'\uFEFF', U'\u180E'})
        EXPECT_EQ(trimWhiteSpace(utf8(cp) + "a"), utf8(cp) + "a");
    EXPECT_EQ(trimWhiteSpace(" \t\u3000 "), "");
    EXPECT_EQ(trimWhiteSpace(""), "");
    EXPECT_EQ(trimWhiteSpace("  Привет, мир  "), "Привет, мир");
}

TEST(ContentUnicode, PunctuationByGeneralCategory) {
    struct Case {
        char32_t cp;
        bool punctuation;
    };
    const Case cases[] = {
        {U'.', true},      {U'?', true},      {U'!', true},      {U')', true},      {U'(', true},
        {U'_', true},      {U'-', true},      {U'\u2026', true}, {U'\u00BB', true}, {U'\u00AB', true},
        {U'"', true},      {U'\'', true},     {U'\u201C', true}, {U'\u201D', true}, {U'\u2014', true},
        {U'+', false},     {U'$', false},     {U'~', false},     {U'|', false},     {U'a', false},
        {U'7', false},     {U' ', false},     {U'\u042F', false}, {U'\U0001F600', false},
    };
    for (const auto& c : cases) EXPECT_EQ(isPunctuation(c.cp), c.punctuation) << std::hex << static_cast<unsigned>(c.cp);
}

TEST(ContentUnicode, LengthsInUtf16CodeUnits) {
    struct Case {
        std::string text;
        std::size_t units;
    };
    const Case cases[] = {
        {"", 0},
        {"Tetris", 6},
        {"Тетрис", 6},                // two bytes each in UTF-8, one unit each
        {"\u3042\u3044", 2},          // three bytes each
        {"\U0001F600!", 3},           // outside the basic plane: a surrogate pair
        {std::string("a\xFF" "b"), 3},  // a broken byte still counts as one character
    };
    for (const auto& c : cases) EXPECT_EQ(utf16Length(c.text), c.units) << c.text;
}

TEST(ContentUnicode, CaseInsensitiveContainment) {
    EXPECT_TRUE(containsIgnoringCase("Like the DEATH NOTE itself", "Death Note"));
    EXPECT_TRUE(containsIgnoringCase("про ТЕТРАДЬ СМЕРТИ", "Тетрадь смерти"));
    EXPECT_FALSE(containsIgnoringCase("a notebook of death", "Death Note"));
    EXPECT_FALSE(containsIgnoringCase("anything", ""));
}
