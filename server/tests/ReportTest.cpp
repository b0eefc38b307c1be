#include <gtest/gtest.h>

#include "Support.h"
#include "stats/Report.h"

namespace stats {
namespace {

class ReportFromStore : public test::BackendTest {};

void answer(Store& s, int id, int tries, int times) {
    for (int i = 0; i < times; ++i) s.recordAnswer(id, tries);
}

TEST_P(ReportFromStore, FlagsTitlesOnlyOverEnoughGuesses) {
    auto store = handle_->open();
    Catalogue catalogue({"Easy", "Hard", "Middling", "Few", "Never", "Edge"});
    answer(*store, 0, 1, 19);  // 95% first try
    answer(*store, 0, 2, 1);
    answer(*store, 1, 1, 2);  // 10%
    answer(*store, 1, 3, 18);
    answer(*store, 2, 1, 10);  // 50%
    answer(*store, 2, 2, 10);
    answer(*store, 3, 1, 5);  // 100% but too few guesses to tell
    answer(*store, 5, 1, 18);  // exactly 90%: the threshold itself counts
    answer(*store, 5, 7, 2);
    ReportOptions options{0.9, 0.2, 20};
    Report r = buildReport(*store, catalogue, options);
    ASSERT_EQ(r.titles.size(), 6u);
    const Difficulty flags[] = {Difficulty::TooEasy,   Difficulty::TooHard,   Difficulty::Unflagged,
                                Difficulty::Unflagged, Difficulty::Unflagged, Difficulty::TooEasy};
    const std::int64_t guesses[] = {20, 20, 20, 5, 0, 20};
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(r.titles[i].flag, flags[i]) << r.titles[i].name;
        EXPECT_EQ(r.titles[i].guesses, guesses[i]) << r.titles[i].name;
    }
    EXPECT_DOUBLE_EQ(r.titles[0].firstShare, 0.95);
    EXPECT_DOUBLE_EQ(r.titles[4].firstShare, 0.0);

    std::string text = formatReport(r, options);
    EXPECT_NE(text.find("TOO EASY   Easy"), std::string::npos) << text;
    EXPECT_NE(text.find("TOO HARD   Hard"), std::string::npos) << text;
    EXPECT_NE(text.find("2 too easy, 1 too hard"), std::string::npos) << text;
}

TEST_P(ReportFromStore, GroupsSuggestionsByNameIgnoringCaseAndSurroundingSpaces) {
    auto store = handle_->open();
    const std::pair<const char*, int> sent[] = {
        {"Iron Orchard", 2}, {"  iron orchard", 2}, {"IRON ORCHARD ", 0}, {"iron orchard", 2},
        {"Дом", 1},          {"дом", 1},            {"Iron  Orchard", 2},  {"Paper \x1b[2J", 1},
    };
    for (const auto& [name, type] : sent) store->addSuggestion({name, "d", type, {}});
    Report r = buildReport(*store, Catalogue({"x"}), {});
    ASSERT_EQ(r.suggestions.size(), 4u);
    EXPECT_EQ(r.suggestions[0].count, 4);
    // The spelling shown is the most frequent one, trimmed.
    EXPECT_EQ(r.suggestions[0].name, "iron orchard");
    EXPECT_EQ(r.suggestions[0].byType, (std::array<std::int64_t, 4>{1, 0, 3, 0}));
    EXPECT_EQ(r.suggestions[1].count, 2);
    EXPECT_EQ(r.suggestions[1].name, "Дом");  // a tie goes to the spelling that sorts first
    // Whatever is stored, the printed report carries no terminal escape.
    std::string text = formatReport(r, {});
    EXPECT_EQ(text.find('\x1b'), std::string::npos);
    EXPECT_NE(text.find("Paper ?[2J"), std::string::npos) << text;
    EXPECT_NE(text.find("Suggestions (8 in 4 names)"), std::string::npos) << text;
}

// Stored before names were checked, or by another tool: the terminal shows what is there.
TEST(ReportText, DirectionOverridesAndInvisibleNamesAreShownNotObeyed) {
    Report r;
    r.titles.push_back({0, "Moon\u202eyrreF", 0, 0, 0.0, Difficulty::Unflagged});
    r.suggestions.push_back({"\u200b", 1, {1, 0, 0, 0}});
    r.suggestions.push_back({"abc\u2067gpj.exe", 1, {0, 1, 0, 0}});
    std::string text = formatReport(r, {});
    for (const char* raw : {"\u202e", "\u200b", "\u2067"}) EXPECT_EQ(text.find(raw), std::string::npos) << text;
    EXPECT_NE(text.find("Moon<U+202E>yrreF"), std::string::npos) << text;
    EXPECT_NE(text.find("  <U+200B>\n"), std::string::npos) << text;
    EXPECT_NE(text.find("abc<U+2067>gpj.exe"), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(Backends, ReportFromStore, ::testing::Values("sqlite", "postgres"), test::backendName);

}  // namespace
}  // namespace stats
