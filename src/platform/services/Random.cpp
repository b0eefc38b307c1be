#include "platform/services/Random.h"

#include <cmath>
#include <limits>
#include <utility>

#include "platform/core/Engine.h"

namespace platform {

namespace {
std::mt19937_64 makeEngine(std::optional<std::uint64_t> seed) {
    if (seed) return std::mt19937_64(*seed);
    std::random_device rd;
    std::seed_seq seq{rd(), rd(), rd(), rd()};
    return std::mt19937_64(seq);
}
}  // namespace

std::mt19937_64& Random::engine() {
    if (Engine::exists()) return Engine::current().random();
    // Tools that draw without an engine; a run never shares this one.
    static std::mt19937_64 engine = makeEngine(std::nullopt);
    return engine;
}

void Random::seed(std::optional<std::uint64_t> seed) { engine() = makeEngine(seed); }

int Random::range(int minInclusive, int maxInclusive) {
    if (minInclusive > maxInclusive) std::swap(minInclusive, maxInclusive);
    return std::uniform_int_distribution<int>(minInclusive, maxInclusive)(engine());
}

float Random::range(float minInclusive, float maxInclusive) {
    if (minInclusive > maxInclusive) std::swap(minInclusive, maxInclusive);
    if (minInclusive == maxInclusive) return minInclusive;
    // The distribution excludes its upper end; widening by one step brings it in.
    float upper = std::nextafter(maxInclusive, std::numeric_limits<float>::infinity());
    float v = std::uniform_real_distribution<float>(minInclusive, upper)(engine());
    return v > maxInclusive ? maxInclusive : v;
}

}  // namespace platform
