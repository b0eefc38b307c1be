// @file The community numbers of one title, as the statistics service sends them.
#pragma once

#include <cstdint>

#include <nlohmann/json.hpp>

namespace game {

struct StatisticsObj {
    std::int32_t id = 0;
    std::int32_t first_try = 0;
    std::int32_t second_try = 0;
    std::int32_t third_try = 0;
};

// Absent members read as 0; a member that is not a 32-bit integer makes the entry unreadable.
void from_json(const nlohmann::json& j, StatisticsObj& s);
void to_json(nlohmann::json& j, const StatisticsObj& s);

}  // namespace game
