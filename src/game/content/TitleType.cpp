#include "game/content/TitleType.h"

#include <array>
#include <utility>

namespace game {

namespace {
constexpr std::array<std::pair<TITLE_TYPE, std::string_view>, 4> kNames{{
    {TITLE_TYPE::ANIME, "ANIME"},
    {TITLE_TYPE::MANGA, "MANGA"},
    {TITLE_TYPE::GAME, "GAME"},
    {TITLE_TYPE::WESTERN_ANIME, "WESTERN_ANIME"},
}};
}  // namespace

std::string_view titleTypeName(TITLE_TYPE type) {
    for (const auto& [t, n] : kNames)
        if (t == type) return n;
    return kNames[0].second;
}

std::optional<TITLE_TYPE> titleTypeFromName(std::string_view name) {
    for (const auto& [t, n] : kNames)
        if (n == name) return t;
    return std::nullopt;
}

std::optional<TITLE_TYPE> titleTypeFromValue(std::int64_t value) {
    if (value < 0 || value >= static_cast<std::int64_t>(kNames.size())) return std::nullopt;
    return static_cast<TITLE_TYPE>(value);
}

}  // namespace game
