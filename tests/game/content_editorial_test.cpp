// What the content check finds as an editor would: each rule shown on one damaged title of a
// small catalogue that is otherwise clean.
#include <stdlib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "game/content/Catalogue.h"
#include "game/content/ContentChecker.h"
#include "game/content/Database.h"
#include "game/content/EditorialRules.h"

using namespace game;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

const char* kDescriptionEn =
    "A quiet <#FFB347FF>traveller</color> crosses a wide country by train, stopping in small towns where people tell "
    "<#FF6F91FF>strange stories</color> about the weather, the roads and the rivers. Every evening the traveller "
    "writes a letter home and posts it at the <#7FDBFFFF>nearest station</color>, hoping that someone will read it "
    "one day before the journey ends.";
const char* kDescriptionRu =
    "Тихий <#FFB347FF>путешественник</color> пересекает большую страну на поезде, останавливаясь в маленьких "
    "городках, где люди рассказывают <#FF6F91FF>странные истории</color> о погоде, дорогах и реках. Каждый вечер "
    "путешественник пишет письмо домой и отправляет его с <#7FDBFFFF>ближайшей станции</color>, надеясь, что "
    "кто-нибудь однажды прочтёт его до конца пути.";

json cleanTitle(int id) {
    static const char* en[] = {"Amber Lantern", "Brass Compass", "Cobalt Harbour", "Dusty Meadow", "Ember Orchard", "Frosty Pinnacle"};
    static const char* ru[] = {"Янтарный фонарь", "Латунный компас", "Кобальтовая гавань", "Пыльный луг", "Огненный сад", "Морозная вершина"};
    return json{{"id", id},
                {"title_type", "ANIME"},
                {"name_en", en[id]},
                {"description_en", kDescriptionEn},
                {"hint_en", "The letters are always written in green ink."},
                {"name_ru", ru[id]},
                {"description_ru", kDescriptionRu},
                {"hint_ru", "Письма всегда написаны зелёными чернилами."},
                {"aliases", json::array()},
                {"TRIES", 0},
                {"GUESSED_FIRST_TRY", 0},
                {"GUESSED_SECOND_TRY", 0},
                {"GUESSED_THIRD_TRY", 0}};
}

json cleanCatalogue() {
    json titles = json::array();
    for (int i = 0; i < 6; ++i) titles.push_back(cleanTitle(i));
    return json{{"DataName", "Test"}, {"Titles", titles}};
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

std::vector<std::string> check(const json& catalogue) {
    // A folder of its own: tests run in parallel processes.
    std::string dir = (fs::temp_directory_path() / "tq-editorial-XXXXXX").string();
    if (!mkdtemp(dir.data())) ADD_FAILURE() << "mkdtemp failed";
    const auto path = fs::path(dir) / "titles.json";
    std::ofstream(path, std::ios::binary) << catalogue.dump();
    std::ostringstream out;
    runContentCheck(path.string(), out);
    fs::remove_all(dir);
    std::vector<std::string> lines;
    std::istringstream in(out.str());
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

bool hasLine(const std::vector<std::string>& lines, const std::string& start, const std::string& part) {
    for (const auto& l : lines)
        if (l.rfind(start, 0) == 0 && l.find(part) != std::string::npos) return true;
    return false;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\n";
    return s;
}

}  // namespace

TEST(ContentEditorial, CleanCatalogueHasNothingToSay) {
    const auto lines = check(cleanCatalogue());
    EXPECT_TRUE(lines.empty()) << joined(lines);
}

TEST(ContentEditorial, EachRuleFindsItsFaultOnTheTitleAndFieldAtFault) {
    struct Case {
        const char* what;
        std::function<void(json& titles)> damage;
        const char* line;  // start of the expected line
        const char* part;  // and a part of it
    };
    const std::string en = kDescriptionEn, ru = kDescriptionRu;
    const std::vector<Case> cases = {
        {"short description",
         [](json& t) { t[2]["description_en"] = "Short: <#FFB347FF>a</color>, <#FF6F91FF>b</color>, <#7FDBFFFF>c</color>."; },
         "title 2 description_en:", "characters to read; want 260 to 340"},
        {"long description", [&](json& t) { t[2]["description_ru"] = ru + " " + ru; },
         "title 2 description_ru:", "characters to read; want 260 to 340"},
        {"colour off the palette", [&](json& t) { t[2]["description_en"] = replaced(en, "FFB347FF", "FF8000FF"); },
         "title 2 description_en:", "colour FF8000FF is not in the palette"},
        {"two fragments", [&](json& t) { t[2]["description_ru"] = replaced(replaced(ru, "<#7FDBFFFF>", ""), "</color>,", ","); },
         "title 2 description_ru:", "2 colour fragments; want 3"},
        {"a word of the name, plural", [&](json& t) { t[2]["description_en"] = replaced(en, "small towns", "small harbours"); },
         "title 2 description_en:", "\"harbours\" (\"harbour\")"},
        {"a Russian word of the name, inflected", [&](json& t) { t[2]["hint_ru"] = "Письма он отправляет из гавани."; },
         "title 2 hint_ru:", "\"гавани\" (\"гавань\")"},
        {"an alias",
         [](json& t) {
             t[2]["aliases"] = {"Captain Marlow"};
             t[2]["hint_en"] = "Marlow writes the letters in green ink.";
         },
         "title 2 hint_en:", "\"marlow\""},
        {"a hint that repeats a fragment", [](json& t) { t[2]["hint_en"] = "He collects strange stories in green ink."; },
         "title 2 hint_en:", "repeats the fragment \"strange stories\""},
        {"a name shared with another title", [](json& t) { t[4]["name_en"] = " brass COMPASS"; },
         "title 4 name_en:", "is also the name of title 1"},
        {"another title's name", [&](json& t) { t[2]["description_en"] = replaced(en, "by train", "by the Amber Lantern"); },
         "title 2 description_en:", "names another title of the catalogue: \"Amber Lantern\" (title 0)"},
        {"another title's Russian name", [](json& t) { t[2]["hint_ru"] = "В пути он читает «Пыльный луг»."; },
         "title 2 hint_ru:", "\"Пыльный луг\" (title 3)"},
        {"«ты» in a description",
         [&](json& t) { t[2]["description_ru"] = replaced(ru, "Каждый вечер путешественник пишет", "Каждый вечер ты пишешь"); },
         "title 2 description_ru:", "«ты» (ты, пишешь)"},
        {"a made-up community count", [](json& t) { t[2]["GUESSED_FIRST_TRY"] = 2; }, "title 2 GUESSED_FIRST_TRY:", "is 2"},
        {"counters left out, so the defaults of a new title", [](json& t) { t[2].erase("GUESSED_SECOND_TRY"); },
         "title 2 GUESSED_SECOND_TRY:", "is 1"},
        {"aliases that are no list", [](json& t) { t[2]["aliases"] = "Marlow"; }, "title 2 aliases:", "is not a list of texts"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto catalogue = cleanCatalogue();
        c.damage(catalogue["Titles"]);
        const auto lines = check(catalogue);
        EXPECT_TRUE(hasLine(lines, c.line, c.part)) << joined(lines);
        for (const auto& l : lines) EXPECT_TRUE(l.rfind("title 2 ", 0) == 0 || l.rfind("title 4 ", 0) == 0) << l;
    }
}

TEST(ContentEditorial, NearMissesAreNotFaults) {
    const std::string en = kDescriptionEn, ru = kDescriptionRu;
    const std::vector<std::pair<const char*, std::function<void(json&)>>> cases = {
        {"palette in lower case", [&](json& t) { t[2]["description_en"] = replaced(en, "FFB347FF", "ffb347ff"); }},
        {"short words of the name", [](json& t) { t[2]["name_en"] = "By Day"; }},
        {"another title's name word alone", [&](json& t) { t[2]["description_en"] = replaced(en, "by train", "by amber light"); }},
        {"a noun ending like a verb", [&](json& t) { t[2]["description_ru"] = replaced(ru, "на поезде", "сквозь брешь"); }},
        {"one word of a two-word fragment", [](json& t) { t[2]["hint_en"] = "His stories are written in green ink."; }},
        {"«вы»", [&](json& t) { t[2]["hint_ru"] = "Вы читаете его письма."; }},
    };
    for (const auto& [what, damage] : cases) {
        SCOPED_TRACE(what);
        auto catalogue = cleanCatalogue();
        damage(catalogue["Titles"]);
        const auto lines = check(catalogue);
        EXPECT_TRUE(lines.empty()) << joined(lines);
    }
}

TEST(ContentEditorial, StemsMatchInflectionsInBothAlphabets) {
    struct Case {
        const char* name;
        const char* text;
        bool same;
    };
    const Case cases[] = {
        {"titans", "titan", true},     {"note", "notebook", true},     {"hunter", "hunting", true},
        {"death", "deaf", false},      {"man", "man", false},          {"where", "where", false},
        {"смерти", "смерть", true},    {"гавань", "гавани", true},     {"титанов", "титаны", true},
        {"охотник", "охота", true},    {"время", "времени", true},     {"волейбол", "воля", false},
    };
    for (const auto& c : cases) {
        const auto name = editorial::words(c.name), text = editorial::words(c.text);
        ASSERT_EQ(name.size(), 1u);
        EXPECT_EQ(editorial::sharesStem(name[0], text[0]), c.same) << c.name << " / " << c.text;
    }
}

TEST(ContentEditorial, GameReadsACatalogueWithAliases) {
    auto catalogue = cleanCatalogue();
    catalogue["Titles"][1]["aliases"] = {"Compass of Brass", "Латунь"};
    const auto c = Catalogue::FromText(catalogue.dump());
    EXPECT_FALSE(c.hasFatalProblem());
    ASSERT_EQ(c.Aliases.size(), 6u);
    EXPECT_EQ(c.Aliases[1], (std::vector<std::string>{"Compass of Brass", "Латунь"}));
    EXPECT_EQ(c.Titles[1].NAME(SystemLanguage::English), "Brass Compass");
}
