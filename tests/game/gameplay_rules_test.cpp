// Pure rules of the gameplay screen: where the right answer goes, the feedback text, the settings.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <stdlib.h>

#include "game/config/SceneSettings.h"
#include "game/content/Title.h"
#include "game/gameplay/GameplayController.h"
#include "platform/services/Log.h"

namespace {

using game::GameplayController;

struct PlacementCase {
    const char* name;
    const char* what;
    std::string right;
    std::vector<std::string> drawn;
    int drawnPosition;  // what the random draw gives, when it is asked
    int expectedRight;
    std::vector<std::string> expectedLabels;
};

class AnswerPlacement : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(AnswerPlacement, PlacesTheRightNameAndFillsTheOthers) {
    const auto& p = GetParam();
    SCOPED_TRACE(p.what);
    bool drew = false;
    auto out = GameplayController::PlaceAnswers(p.right, p.drawn, 4, [&] {
        drew = true;
        return p.drawnPosition;
    });
    EXPECT_EQ(out.rightAnswerPosition, p.expectedRight);
    EXPECT_EQ(out.labels, p.expectedLabels);
    EXPECT_EQ(drew, p.expectedRight != 0 || p.drawnPosition == 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AnswerPlacement,
    ::testing::Values(
        PlacementCase{"RightNameShortest", "right name shorter than every drawn name: position 0, entries 1 to 3",
                      "Ab", {"Alpha", "Bravo", "Charlie", "Delta", "Echo"}, 2, 0,
                      {"Ab", "Bravo", "Charlie", "Delta"}},
        PlacementCase{"LaterOfEqualLengthsWins", "lengths 9,5,12,5,7 with a five-letter right name: the later five wins",
                      "Right", {"Ninechars", "Fivea", "Twelve chars", "Fiveb", "Sevenxx"}, 2, 2,
                      {"Fiveb", "Fivea", "Right", "Sevenxx"}},
        PlacementCase{"DrawnAtPositionOne", "same case, right name drawn at position 1", "Right",
                      {"Ninechars", "Fivea", "Twelve chars", "Fiveb", "Sevenxx"}, 1, 1,
                      {"Fiveb", "Right", "Twelve chars", "Sevenxx"}},
        PlacementCase{"DrawnAtPositionThree", "same case, position 3", "Right", {"Ninechars", "Fivea", "Twelve chars", "Fiveb", "Sevenxx"}, 3,
                      3, {"Fiveb", "Fivea", "Twelve chars", "Right"}},
        PlacementCase{"CyrillicCountsOneUnitEach", "lengths in UTF-16 units: Cyrillic letters count one each", "Акира",
                      {"Бливвв", "Хелл", "Футурама", "Берсерк", "Кастлвания"}, 1, 1,
                      {"Хелл", "Акира", "Берсерк", "Кастлвания"}},
        PlacementCase{"OutsideTheBmpCountsTwoUnits", "a character outside the BMP counts two units", "Abc",
                      {"\xF0\x9F\x98\x80\xF0\x9F\x98\x80", "Abcd", "Abcde", "Abcdef", "Abcdefg"}, 1, 0,
                      {"Abc", "Abcd", "Abcde", "Abcdef"}}),
    [](const auto& info) { return std::string(info.param.name); });

game::Title titleWith(int tries, int first, int second, int third) {
    game::Title t;
    t.TRIES = tries;
    t.GUESSED_FIRST_TRY = first;
    t.GUESSED_SECOND_TRY = second;
    t.GUESSED_THIRD_TRY = third;
    return t;
}

TEST(FeedbackText, TryLabelsPrepositionsAndStatisticsByTries) {
    struct Case {
        int tries;
        std::string english, russian;
    };
    // Counts 6, 3, 1: first 60%, second 30%, third 10%.
    const std::vector<Case> cases = {
        {1, "1-st|60|6", "С|1-й|60|6|"},
        {2, "2-nd|30|3", "Со|2-й|30|3|а"},
        {3, "3-rd|10|1", "С|3-й|10|1|"},
        {5, "3-rd+|10|1", "С|3-й+|10|1|"},
    };
    for (const auto& c : cases) {
        const auto t = titleWith(c.tries, 6, 3, 1);
        EXPECT_EQ(GameplayController::FeedbackText("{0}|{1:.0f}|{2}", t, game::SystemLanguage::English), c.english)
            << c.tries;
        EXPECT_EQ(GameplayController::FeedbackText("{0}|{1}|{2:.0f}|{3}|{4}", t, game::SystemLanguage::Russian),
                  c.russian)
            << c.tries;
    }
    // Below one try: no statistics.
    EXPECT_EQ(GameplayController::FeedbackText("{1}|{2}", titleWith(0, 6, 3, 1), game::SystemLanguage::English), "0|0");
}

TEST(FeedbackText, NoCommunityAnswersShowZeroPercentAndHugeWidthsAreRefused) {
    // A download of zeros can land between the answer and the feedback box.
    EXPECT_EQ(GameplayController::FeedbackText("{1:.0f}%", titleWith(1, 0, 0, 0), game::SystemLanguage::English), "0%");
    // A localized format asking for a two-gigabyte field comes back unfilled, at once.
    EXPECT_EQ(GameplayController::FeedbackText("{1:>2000000000}", titleWith(1, 6, 3, 1), game::SystemLanguage::English),
              "{1:>2000000000}");
}

TEST(FeedbackText, RussianPluralEndings) {
    const std::vector<std::pair<int, std::string>> cases = {{1, ""},  {2, "а"},  {4, "а"},  {5, ""},   {11, ""}, {12, ""},
                                                            {14, ""}, {21, ""}, {22, "а"}, {104, "а"}, {112, ""}};
    for (const auto& [count, ending] : cases) EXPECT_EQ(GameplayController::RussianPluralEnding(count), ending) << count;
}

TEST(FeedbackText, MalformedFormatIsLoggedAndShownAsItIs) {
    std::vector<std::string> lines;
    {
        platform::log::Observer watch([&](platform::log::Level, std::string_view l) { lines.emplace_back(l); });
        EXPECT_EQ(GameplayController::FeedbackText("{5}", titleWith(1, 1, 1, 1), game::SystemLanguage::English),
                  "{5}");
    }
    ASSERT_FALSE(lines.empty());
}

class SceneSettingsTest : public ::testing::Test {
protected:
    std::vector<std::string> lines;
    platform::log::Observer watch{[this](platform::log::Level, std::string_view l) { lines.emplace_back(l); }};
};

TEST_F(SceneSettingsTest, DefaultsAreThoseOfTheGame) {
    game::SceneSettings s;
    EXPECT_EQ(s.Gameplay.StreakNeeded, 3);
    EXPECT_FLOAT_EQ(s.Gameplay.TEXT_SPEED, 0.2f);
    EXPECT_FLOAT_EQ(s.Gameplay.AFTER_GUESS_DELAY, 2.0f);
    EXPECT_FLOAT_EQ(s.Gameplay.HINT_APPER_DELAY, 0.2f);
    EXPECT_EQ(s.Gameplay.LINK_STATISTICS, "https://");
    EXPECT_EQ(s.Gameplay.LINK_UPDATE, "https://");
    EXPECT_FALSE(s.Gameplay.WrongNamesOfSameKind);
    EXPECT_TRUE(s.apply(R"({"Gameplay":{"WrongNamesOfSameKind":true}})", "test"));
    EXPECT_TRUE(s.Gameplay.WrongNamesOfSameKind);
}

TEST_F(SceneSettingsTest, ValuesOutOfRangeAreRefusedWithALogLineAndTheDefaultKept) {
    struct Case {
        const char* json;
        const char* key;
        const char* says = "";  // the value as written, never as it wrapped ("-1" for 2^64 - 1)
    };
    const std::vector<Case> cases = {
        {R"({"Gameplay":{"StreakNeeded":0}})", "StreakNeeded"},
        {R"({"Gameplay":{"StreakNeeded":18446744073709551615}})", "StreakNeeded", "18446744073709551615 is outside"},
        {R"({"Gameplay":{"StreakNeeded":-9223372036854775808}})", "StreakNeeded", "-9223372036854775808 is outside"},
        {R"({"Gameplay":{"StreakNeeded":2.5}})", "StreakNeeded"},
        {R"({"Gameplay":{"TEXT_SPEED":1.5}})", "TEXT_SPEED"},
        {R"({"Gameplay":{"AFTER_GUESS_DELAY":0.05}})", "AFTER_GUESS_DELAY"},
        {R"({"Gameplay":{"HINT_APPER_DELAY":"fast"}})", "HINT_APPER_DELAY"},
        {R"({"Gameplay":{"HINT_KNOB_COLOR":[1,2,0,1]}})", "HINT_KNOB_COLOR"},
        {R"({"Gameplay":{"LINK_STATISTICS":"file:///etc/passwd"}})", "LINK_STATISTICS"},
        {R"({"Gameplay":{"LINK_UPDATE":""}})", "LINK_UPDATE"},
    };
    for (const auto& c : cases) {
        lines.clear();
        game::SceneSettings s;
        EXPECT_TRUE(s.apply(c.json, "test"));
        const game::GameplaySettings defaults;
        EXPECT_EQ(s.Gameplay.StreakNeeded, defaults.StreakNeeded) << c.json;
        EXPECT_EQ(s.Gameplay.TEXT_SPEED, defaults.TEXT_SPEED) << c.json;
        EXPECT_EQ(s.Gameplay.AFTER_GUESS_DELAY, defaults.AFTER_GUESS_DELAY) << c.json;
        EXPECT_EQ(s.Gameplay.HINT_KNOB_COLOR, defaults.HINT_KNOB_COLOR) << c.json;
        EXPECT_EQ(s.Gameplay.LINK_STATISTICS, defaults.LINK_STATISTICS) << c.json;
        EXPECT_EQ(s.Gameplay.LINK_UPDATE, defaults.LINK_UPDATE) << c.json;
        ASSERT_EQ(lines.size(), 1u) << c.json;
        EXPECT_NE(lines[0].find(c.key), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(c.says), std::string::npos) << lines[0];
    }
}

TEST_F(SceneSettingsTest, OverrideFileChangesOnlyWhatItNames) {
    // A folder of its own: test runs of several builds share /tmp.
    std::string tmpl = (std::filesystem::temp_directory_path() / "tq-settings-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    const std::filesystem::path dir = tmpl;
    std::filesystem::create_directories(dir / "config");
    std::ofstream(dir / "config" / "settings.json")
        << R"({"Gameplay":{"StreakNeeded":4,"LINK_UPDATE":"https://stats.example/update"},)"
           R"("Menu":{"LINK_MUSIC_BY":"https://music.example"}})";
    std::ofstream(dir / "override.json") << R"({"Gameplay":{"StreakNeeded":1,"Ads":{"FailLoad":true}}})";
    auto s = game::SceneSettings::load(dir, dir / "override.json");
    EXPECT_EQ(s.Gameplay.StreakNeeded, 1);
    EXPECT_EQ(s.Gameplay.LINK_UPDATE, "https://stats.example/update");
    EXPECT_TRUE(s.Gameplay.Ads.FailLoad);
    EXPECT_EQ(s.Menu.Links.LINK_MUSIC_BY, "https://music.example");
    EXPECT_TRUE(lines.empty());

    std::ofstream(dir / "broken.json") << "{not json";
    auto broken = game::SceneSettings::load(dir, dir / "broken.json");
    EXPECT_EQ(broken.Gameplay.StreakNeeded, 4) << "a broken override leaves the shipped values";
    auto missing = game::SceneSettings::load(dir / "nowhere", {});
    EXPECT_EQ(missing.Gameplay.StreakNeeded, 3);
    EXPECT_EQ(lines.size(), 2u);
    std::filesystem::remove_all(dir);
}

TEST_F(SceneSettingsTest, ShippedSettingsFileReadsCleanly) {
    auto s = game::SceneSettings::load(std::filesystem::path(TQ_TEST_DATA_DIR) / ".." / ".." / ".." / "assets", {});
    EXPECT_TRUE(lines.empty()) << lines.front();
    EXPECT_EQ(s.Gameplay.Catalogue, "content/titles.json");
}

}  // namespace

namespace {

TEST(SceneSettingsAddresses, OnlyAddressesThatNameAServerAreTried) {
    struct Case {
        const char* address;
        bool server;
    };
    for (const Case& c : {Case{"https://", false}, Case{"http://", false}, Case{"https:///stats", false},
                          Case{"https://:8080/stats", false}, Case{"https://user@/x", false}, Case{"ftp://host/", false},
                          Case{"https://stats.example/answer", true}, Case{"http://127.0.0.1:8080/stats", true},
                          Case{"https://user@stats.example", true}, Case{"http://[::1]:9/x", true}}) {
        EXPECT_EQ(game::hasServer(c.address), c.server) << c.address;
    }
}

}  // namespace
