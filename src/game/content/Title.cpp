#include "game/content/Title.h"

#include <algorithm>
#include <limits>

#include "game/content/PreferencesManager.h"
#include "game/content/Unicode.h"

namespace game {

namespace {
bool isRussian(SystemLanguage language) { return language == SystemLanguage::Russian; }

// Never outside 0 … 100, whatever the counters hold: a negative count counts as none, and the sum is
// taken in 64 bits.
float share(std::int32_t part, const Title& t) {
    const std::int64_t total = std::int64_t{std::max(t.GUESSED_FIRST_TRY, 0)} + std::max(t.GUESSED_SECOND_TRY, 0) +
                               std::max(t.GUESSED_THIRD_TRY, 0);
    // Division before the product, in single precision; no answers at all stay 0 / 0.
    const std::int64_t p = std::clamp<std::int64_t>(part, 0, total);
    return static_cast<float>(p) / static_cast<float>(total) * 100.0f;
}
}  // namespace

std::string Title::NAME() const { return NAME(PreferencesManager::CurrentLanguage()); }
std::string Title::DESCRIPTION() const { return DESCRIPTION(PreferencesManager::CurrentLanguage()); }
std::string Title::HINT() const { return HINT(PreferencesManager::CurrentLanguage()); }

std::string Title::NAME(SystemLanguage language) const {
    const auto& name = isRussian(language) ? name_ru : name_en;
    return name ? *name : std::string(UNDEFINED);
}

std::string Title::DESCRIPTION(SystemLanguage language) const {
    return trimWhiteSpace(isRussian(language) ? description_ru : description_en);
}

std::string Title::HINT(SystemLanguage language) const {
    return SetDotIfNecessary(trimWhiteSpace(isRussian(language) ? hint_ru : hint_en));
}

std::string Title::SetDotIfNecessary(std::string str) {
    if (str.empty()) return str;
    if (isPunctuation(lastCodePoint(str))) return str;
    str += '.';
    return str;
}

void Title::ImplementGuessed() {
    if (TRIES <= 0) return;
    // The counters stay countable: the total of the three is never past what 32 bits hold.
    if (GUESSED_TOTAL() == std::numeric_limits<std::int32_t>::max()) return;
    std::int32_t& counter = TRIES == 1 ? GUESSED_FIRST_TRY : TRIES == 2 ? GUESSED_SECOND_TRY : GUESSED_THIRD_TRY;
    counter = std::max(counter, 0) + 1;
}

std::int32_t Title::GUESSED_TOTAL() const {
    // Negative counts count as none, and a sum past 32 bits stops at the largest.
    std::int64_t sum = std::int64_t{std::max(GUESSED_FIRST_TRY, 0)} + std::max(GUESSED_SECOND_TRY, 0) +
                       std::max(GUESSED_THIRD_TRY, 0);
    return static_cast<std::int32_t>(std::min<std::int64_t>(sum, std::numeric_limits<std::int32_t>::max()));
}

float Title::GUESSED_FIRST_PRECENTAGE() const { return share(GUESSED_FIRST_TRY, *this); }
float Title::GUESSED_SECOND_PRECENTAGE() const { return share(GUESSED_SECOND_TRY, *this); }
float Title::GUESSED_THIRD_PRECENTAGE() const { return share(GUESSED_THIRD_TRY, *this); }

}  // namespace game
