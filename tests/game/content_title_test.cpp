// The title record: texts by language, the hint's full stop, tries and community shares.
#include <gtest/gtest.h>

#include <cmath>

#include "game/content/Title.h"

using namespace game;

TEST(ContentTitle, HintGetsAFullStopOnlyAfterNonPunctuation) {
    struct Case {
        const char* hint;
        const char* expected;
    };
    const Case cases[] = {
        {"Ends in a letter", "Ends in a letter."},
        {"Ends in a digit 7", "Ends in a digit 7."},
        {"Кончается буквой", "Кончается буквой."},
        {"Really?", "Really?"},
        {"Wow!", "Wow!"},
        {"(in brackets)", "(in brackets)"},
        {"And so\u2026", "And so\u2026"},
        {"\u00ABКавычки\u00BB", "\u00ABКавычки\u00BB"},
        {"\u201CQuoted\u201D", "\u201CQuoted\u201D"},
        {"\"Quoted\"", "\"Quoted\""},
        {"Done.", "Done."},
        {"snake_", "snake_"},
        {"One +", "One +."},
        {"Costs $", "Costs $."},
        {"Approx ~", "Approx ~."},
        {"Pipe |", "Pipe |."},
        {"", ""},
        {"   ", ""},
        {"  \u00A0 spaced out \u3000\n", "spaced out."},
        {" \t(kept)\t ", "(kept)"},
    };
    for (const auto& c : cases) {
        Title t;
        t.hint_en = c.hint;
        EXPECT_EQ(t.HINT(SystemLanguage::English), c.expected) << '"' << c.hint << '"';
    }
    EXPECT_EQ(Title::SetDotIfNecessary("  "), "  .");  // the accessor trims first, the helper does not
}

TEST(ContentTitle, RussianFieldsOnlyForRussian) {
    Title t;
    t.name_en = "Berserk";
    t.description_en = "  English text \n";
    t.hint_en = "English hint";
    t.name_ru = "Берсерк";
    t.description_ru = "\u3000Русский текст ";
    t.hint_ru = "Русская подсказка";
    for (auto lang : {SystemLanguage::English, SystemLanguage::Polish, SystemLanguage::Ukrainian,
                      SystemLanguage::Belarusian, SystemLanguage::Unknown}) {
        EXPECT_EQ(t.NAME(lang), "Berserk");
        EXPECT_EQ(t.DESCRIPTION(lang), "English text");
        EXPECT_EQ(t.HINT(lang), "English hint.");
    }
    EXPECT_EQ(t.NAME(SystemLanguage::Russian), "Берсерк");
    EXPECT_EQ(t.DESCRIPTION(SystemLanguage::Russian), "Русский текст");
    EXPECT_EQ(t.HINT(SystemLanguage::Russian), "Русская подсказка.");
}

TEST(ContentTitle, NameWithoutTextIsUndefinedButEmptyStaysEmpty) {
    Title t;
    t.name_en = "  Spaced  ";
    EXPECT_EQ(t.NAME(SystemLanguage::Russian), "UNDEFINED");
    t.name_ru = "";
    EXPECT_EQ(t.NAME(SystemLanguage::Russian), "");
    EXPECT_EQ(t.NAME(SystemLanguage::English), "  Spaced  ");  // names are neither trimmed nor dotted
}

TEST(ContentTitle, ImplementGuessedRaisesTheCounterOfTheTry) {
    struct Case {
        int tries;
        int first, second, third;
    };
    const Case cases[] = {{-1, 2, 1, 1}, {0, 2, 1, 1}, {1, 3, 1, 1}, {2, 2, 2, 1}, {3, 2, 1, 2}, {7, 2, 1, 2}};
    for (const auto& c : cases) {
        Title t;
        t.TRIES = c.tries;
        t.ImplementGuessed();
        EXPECT_EQ(t.GUESSED_FIRST_TRY, c.first) << c.tries;
        EXPECT_EQ(t.GUESSED_SECOND_TRY, c.second) << c.tries;
        EXPECT_EQ(t.GUESSED_THIRD_TRY, c.third) << c.tries;
    }
}

TEST(ContentTitle, SharesInPercent) {
    Title t;
    EXPECT_EQ(t.GUESSED_TOTAL(), 4);
    EXPECT_FLOAT_EQ(t.GUESSED_FIRST_PRECENTAGE(), 50.0f);
    EXPECT_FLOAT_EQ(t.GUESSED_SECOND_PRECENTAGE(), 25.0f);
    EXPECT_FLOAT_EQ(t.GUESSED_THIRD_PRECENTAGE(), 25.0f);

    t.GUESSED_FIRST_TRY = 1;
    t.GUESSED_SECOND_TRY = 1;
    t.GUESSED_THIRD_TRY = 1;
    // Division before the product, in single precision.
    EXPECT_EQ(t.GUESSED_FIRST_PRECENTAGE(), 1.0f / 3.0f * 100.0f);

    t.GUESSED_FIRST_TRY = t.GUESSED_SECOND_TRY = t.GUESSED_THIRD_TRY = 0;
    EXPECT_TRUE(std::isnan(t.GUESSED_FIRST_PRECENTAGE()));
}
