#include "game/content/Title.h"

#include "game/content/PreferencesManager.h"
#include "game/content/Unicode.h"

namespace game {

namespace {
bool isRussian(SystemLanguage language) { return language == SystemLanguage::Russian; }

float share(std::int32_t part, std::int32_t total) {
    return static_cast<float>(part) / static_cast<float>(total) * 100.0f;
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
    if (TRIES == 1) ++GUESSED_FIRST_TRY;
    else if (TRIES == 2) ++GUESSED_SECOND_TRY;
    else ++GUESSED_THIRD_TRY;
}

std::int32_t Title::GUESSED_TOTAL() const {
    // Wraps like the 32-bit sum it stands for instead of overflowing into undefined behaviour.
    auto sum = static_cast<std::uint32_t>(GUESSED_FIRST_TRY) + static_cast<std::uint32_t>(GUESSED_SECOND_TRY) +
               static_cast<std::uint32_t>(GUESSED_THIRD_TRY);
    return static_cast<std::int32_t>(sum);
}

float Title::GUESSED_FIRST_PRECENTAGE() const { return share(GUESSED_FIRST_TRY, GUESSED_TOTAL()); }
float Title::GUESSED_SECOND_PRECENTAGE() const { return share(GUESSED_SECOND_TRY, GUESSED_TOTAL()); }
float Title::GUESSED_THIRD_PRECENTAGE() const { return share(GUESSED_THIRD_TRY, GUESSED_TOTAL()); }

}  // namespace game
