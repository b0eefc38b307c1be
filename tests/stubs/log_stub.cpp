// Temporary stand-in until the log lands.
#include <cstdio>
#include "platform/services/Log.h"
namespace platform::log {
void init(const std::filesystem::path&, bool) {}
void info(std::string_view t) { std::fprintf(stderr, "I %.*s\n", static_cast<int>(t.size()), t.data()); }
void error(std::string_view t) { std::fprintf(stderr, "E %.*s\n", static_cast<int>(t.size()), t.data()); }
}  // namespace platform::log
