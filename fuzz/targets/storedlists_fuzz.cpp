// Stored progress and preferences as the settings store may hold them after damage from outside:
// lists decoded, the progress repaired to its invariants, the preferences read back to known values.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>
#include <nlohmann/json.hpp>

#include "FuzzSupport.h"
#include "game/content/Database.h"
#include "game/content/JsonHelper.h"
#include "game/content/PreferencesManager.h"
#include "platform/core/GameObject.h"
#include "platform/services/SettingsStore.h"

namespace {

using List = std::vector<std::int32_t>;

const char* const kLists[] = {"NotAnswered",       "GuessedRight",       "GuessedWrong",     "WEB_GUESSED_FIRST",
                              "WEB_GUESSED_SECOND", "WEB_GUESSED_THIRD", "WEB_TRIES"};
const char* const kCounters[] = {"HintInformationCount", "HintRightToMistakeCount", "HintFiftyFiftyCount",
                                 "StreakCount"};
const char* const kPreferences[] = {"LANGUAGE",         "SOUND",        "IS_REWIEW_DONE",    "IS_TUTORIAL_DONE",
                                    "IS_FREEZING",      "REWIEW_TIMER", "PREFERENCES_STATUS"};

// Raw bytes most of the time finds only the parser's errors; a well-formed list of small numbers
// reaches the repairs (duplicates, gaps, indexes outside the catalogue, negative counts).
std::string storedText(FuzzedDataProvider& in) {
    if (in.ConsumeBool()) return in.ConsumeRandomLengthString(256);
    List items(in.ConsumeIntegralInRange<std::size_t>(0, 20));
    for (auto& v : items) v = in.ConsumeIntegralInRange<std::int32_t>(-3, 15);
    return nlohmann::json{{"Items", items}}.dump();
}

void putValue(FuzzedDataProvider& in, platform::SettingsStore& s, const std::string& key, bool text) {
    switch (in.ConsumeIntegralInRange<int>(0, 2)) {
        case 0: break;  // absent
        case 1: s.setInt(key, in.ConsumeIntegral<std::int32_t>()); break;
        default: s.setString(key, text ? storedText(in) : in.ConsumeRandomLengthString(32)); break;
    }
}

game::Database makeDatabase(std::size_t titles, platform::SettingsStore& s) {
    game::Database db;
    db.DataName = "TitleQuiz";
    for (std::size_t i = 0; i < titles; ++i) {
        game::Title t;
        t.id = static_cast<std::int32_t>(i);
        t.name_en = "T" + std::to_string(i);
        db.Titles.push_back(t);
    }
    db.UseStore(&s);
    return db;
}

void checkProgress(const game::Database& db) {
    const auto n = db.Titles.size();
    std::vector<int> seen(n, 0);
    for (const List* l : {&db.NotAnswered, &db.GuessedRight, &db.GuessedWrong})
        for (auto i : *l) {
            FUZZ_CHECK(i >= 0 && static_cast<std::size_t>(i) < n);
            ++seen[static_cast<std::size_t>(i)];
        }
    FUZZ_CHECK(std::all_of(seen.begin(), seen.end(), [](int c) { return c == 1; }));
    for (const List* l : {&db.WEB_GUESSED_FIRST, &db.WEB_GUESSED_SECOND, &db.WEB_GUESSED_THIRD, &db.WEB_TRIES}) {
        FUZZ_CHECK(l->size() == n);
        FUZZ_CHECK(std::all_of(l->begin(), l->end(), [](std::int32_t v) { return v >= 0; }));
    }
    for (auto v : {db.HintInformationCount, db.HintRightToMistakeCount, db.HintFiftyFiftyCount, db.StreakCount})
        FUZZ_CHECK(v >= 0);
}

void fuzzJsonHelper(const std::string& text) {
    try {
        auto items = game::JsonHelper::FromJson<std::int32_t>(text);
        // What was read is written back the same way and reads back equal.
        FUZZ_CHECK(game::JsonHelper::FromJson<std::int32_t>(game::JsonHelper::ToJson(items)) == items);
    } catch (const game::JsonHelper::Error&) {
        // The one way FromJson may refuse.
    }
    // Lists of texts go through the same reader; it must refuse without throwing.
    (void)game::JsonHelper::TryFromJson<std::string>(text);
}

void fuzzProgress(FuzzedDataProvider& in) {
    auto store = platform::makeMemorySettingsStore();
    const auto titles = in.ConsumeIntegralInRange<std::size_t>(0, 12);
    for (const char* k : kLists) putValue(in, *store, std::string("TitleQuiz") + k, true);
    for (const char* k : kCounters) putValue(in, *store, std::string("TitleQuiz") + k, false);

    auto db = makeDatabase(titles, *store);
    db.LoadData();
    checkProgress(db);
    // The repaired progress was stored; reading it again needs no repair and gives the same.
    auto again = makeDatabase(titles, *store);
    again.LoadData();
    FUZZ_CHECK(again.NotAnswered == db.NotAnswered && again.GuessedRight == db.GuessedRight &&
               again.GuessedWrong == db.GuessedWrong && again.WEB_TRIES == db.WEB_TRIES &&
               again.WEB_GUESSED_FIRST == db.WEB_GUESSED_FIRST && again.StreakCount == db.StreakCount);
}

void fuzzPreferences(FuzzedDataProvider& in) {
    auto& s = fuzzing::engine().settings();
    for (const char* k : kPreferences) {
        s.deleteKey(k);
        putValue(in, s, k, false);
    }
    auto* prefs = platform::GameObject::createWith<game::PreferencesManager>("PreferencesManager");
    FUZZ_CHECK(prefs->LANGUAGE == game::SystemLanguage::English || prefs->LANGUAGE == game::SystemLanguage::Russian);
    prefs->Save();
    const auto stored = s.getString("LANGUAGE");
    FUZZ_CHECK(stored == "English" || stored == "Russian");
    platform::GameObject::destroy(&prefs->gameObject());
    fuzzing::engine().frame();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    auto& e = fuzzing::engine();
    e.scenes().registerScene("Menu", [](platform::Scene&) {});
    e.scenes().loadScene("Menu");
    e.frame();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    switch (in.ConsumeIntegralInRange<int>(0, 2)) {
        case 0: fuzzJsonHelper(in.ConsumeRemainingBytesAsString()); break;
        case 1: fuzzProgress(in); break;
        default: fuzzPreferences(in); break;
    }
    return 0;
}
