// The authored catalogue read from arbitrary text, checked, and put to use by the database.
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "game/content/Catalogue.h"
#include "game/content/Database.h"
#include "platform/services/SettingsStore.h"
#include "platform/text/RichText.h"
#include "platform/text/Utf8.h"

namespace {

// A text the checker passes must show on screen without a tag left in it.
void checkMarkup(const std::string& text) {
    if (!game::markupProblems(text).empty()) return;
    const auto shown = platform::parseRichText(std::string_view(text)).text;
    FUZZ_CHECK(shown == platform::decodeUtf8(game::stripColourTags(text)));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzing::silenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto catalogue = game::Catalogue::FromText(text);
    for (const auto& p : catalogue.problems) FUZZ_CHECK(!p.line().empty());
    for (const auto& t : catalogue.Titles)
        for (const auto* field : {&t.description_en, &t.description_ru, &t.hint_en, &t.hint_ru}) checkMarkup(*field);
    if (catalogue.hasFatalProblem()) return 0;

    // A catalogue the game accepts must carry a whole game: questions with four names each.
    FUZZ_CHECK(catalogue.Titles.size() >= game::Catalogue::kMinimumTitles);
    auto store = platform::makeMemorySettingsStore();
    game::Database db;
    db.UseStore(store.get());
    db.DataName = catalogue.DataName;
    db.Titles = catalogue.Titles;
    db.LoadData();
    for (int question = 0; question < 3; ++question) {
        auto* t = db.RandomTitle();
        FUZZ_CHECK(t != nullptr);
        FUZZ_CHECK(db.RandomTitleNamesButOne(3, t->ID()).size() == 3);
        db.ProcessTheAnswer(t->ID(), question != 1);
    }
    return 0;
}
