// @file Device languages by their English names, as the platform reports and the store keeps them.
#pragma once

#include <optional>
#include <string_view>

namespace game {

enum class SystemLanguage {
    Afrikaans, Arabic, Basque, Belarusian, Bulgarian, Catalan, Chinese, Czech, Danish, Dutch,
    English, Estonian, Faroese, Finnish, French, German, Greek, Hebrew, Hungarian, Icelandic,
    Indonesian, Italian, Japanese, Korean, Latvian, Lithuanian, Norwegian, Polish, Portuguese,
    Romanian, Russian, SerboCroatian, Slovak, Slovenian, Spanish, Swedish, Thai, Turkish,
    Ukrainian, Vietnamese, Hindi, Unknown,
};

std::string_view systemLanguageName(SystemLanguage language);
// Exact, case-sensitive match of the name; none for a name outside the enumeration.
std::optional<SystemLanguage> systemLanguageFromName(std::string_view name);

}  // namespace game
