// @file The kind of work a title is; its value names are also localization keys.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace game {

enum class TITLE_TYPE : std::int32_t {
    ANIME = 0,
    MANGA = 1,
    GAME = 2,
    WESTERN_ANIME = 3,
};

// "ANIME", "MANGA", "GAME", "WESTERN_ANIME"; "ANIME" for a value outside the enumeration.
std::string_view titleTypeName(TITLE_TYPE type);
std::optional<TITLE_TYPE> titleTypeFromName(std::string_view name);
std::optional<TITLE_TYPE> titleTypeFromValue(std::int64_t value);

}  // namespace game
