// @file The run's uniform random generator (the running engine's); ranges include both ends.
#pragma once

#include <cstdint>
#include <optional>
#include <random>

namespace platform {

class Random {
public:
    static void seed(std::optional<std::uint64_t> seed);  // none: from entropy
    static int range(int minInclusive, int maxInclusive);
    static float range(float minInclusive, float maxInclusive);
    static std::mt19937_64& engine();
};

}  // namespace platform
