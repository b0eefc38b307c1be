// @file One quiz entry: texts in English and Russian, the kind of work, tries and community counters.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "game/content/SystemLanguage.h"
#include "game/content/TitleType.h"

namespace game {

class Title {
public:
    static constexpr std::string_view UNDEFINED = "UNDEFINED";

    // Web information
    std::int32_t id = -1;
    // Type
    ::game::TITLE_TYPE title_type = ::game::TITLE_TYPE::ANIME;
    // English information; a name may hold no text at all, which is not the same as an empty one.
    std::optional<std::string> name_en;
    std::string description_en;
    std::string hint_en;
    // Russian information
    std::optional<std::string> name_ru;
    std::string description_ru;
    std::string hint_ru;
    // Statistics information
    std::int32_t TRIES = 0;
    std::int32_t GUESSED_FIRST_TRY = 2;
    std::int32_t GUESSED_SECOND_TRY = 1;
    std::int32_t GUESSED_THIRD_TRY = 1;

    std::int32_t ID() const { return id; }
    ::game::TITLE_TYPE TITLE_TYPE() const { return title_type; }

    // In the language of the live preferences, read at every call.
    std::string NAME() const;
    std::string DESCRIPTION() const;
    std::string HINT() const;
    // The same for a given language: Russian picks the Russian fields, any other the English ones.
    std::string NAME(SystemLanguage language) const;
    std::string DESCRIPTION(SystemLanguage language) const;
    std::string HINT(SystemLanguage language) const;

    static std::string SetDotIfNecessary(std::string str);
    void ImplementGuessed();

    std::int32_t GUESSED_TOTAL() const;
    float GUESSED_FIRST_PRECENTAGE() const;
    float GUESSED_SECOND_PRECENTAGE() const;
    float GUESSED_THIRD_PRECENTAGE() const;
};

}  // namespace game
