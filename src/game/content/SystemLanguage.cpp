#include "game/content/SystemLanguage.h"

#include <array>
#include <utility>

namespace game {

namespace {
using L = SystemLanguage;
constexpr std::array<std::pair<L, std::string_view>, 42> kNames{{
    {L::Afrikaans, "Afrikaans"}, {L::Arabic, "Arabic"}, {L::Basque, "Basque"},
    {L::Belarusian, "Belarusian"}, {L::Bulgarian, "Bulgarian"}, {L::Catalan, "Catalan"},
    {L::Chinese, "Chinese"}, {L::Czech, "Czech"}, {L::Danish, "Danish"}, {L::Dutch, "Dutch"},
    {L::English, "English"}, {L::Estonian, "Estonian"}, {L::Faroese, "Faroese"},
    {L::Finnish, "Finnish"}, {L::French, "French"}, {L::German, "German"}, {L::Greek, "Greek"},
    {L::Hebrew, "Hebrew"}, {L::Hungarian, "Hungarian"}, {L::Icelandic, "Icelandic"},
    {L::Indonesian, "Indonesian"}, {L::Italian, "Italian"}, {L::Japanese, "Japanese"},
    {L::Korean, "Korean"}, {L::Latvian, "Latvian"}, {L::Lithuanian, "Lithuanian"},
    {L::Norwegian, "Norwegian"}, {L::Polish, "Polish"}, {L::Portuguese, "Portuguese"},
    {L::Romanian, "Romanian"}, {L::Russian, "Russian"}, {L::SerboCroatian, "SerboCroatian"},
    {L::Slovak, "Slovak"}, {L::Slovenian, "Slovenian"}, {L::Spanish, "Spanish"},
    {L::Swedish, "Swedish"}, {L::Thai, "Thai"}, {L::Turkish, "Turkish"},
    {L::Ukrainian, "Ukrainian"}, {L::Vietnamese, "Vietnamese"}, {L::Hindi, "Hindi"},
    {L::Unknown, "Unknown"},
}};
}  // namespace

std::string_view systemLanguageName(SystemLanguage language) {
    for (const auto& [l, n] : kNames)
        if (l == language) return n;
    return "Unknown";
}

std::optional<SystemLanguage> systemLanguageFromName(std::string_view name) {
    for (const auto& [l, n] : kNames)
        if (n == name) return l;
    return std::nullopt;
}

}  // namespace game
