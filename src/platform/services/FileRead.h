// @file Reading a whole file given from outside: only a regular file, and only up to a size.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace platform {

// The text of file, or nothing with why set ("is not a regular file", "is larger than 1048576 bytes",
// "cannot be read: …"). A device or a pipe given by mistake would read forever or hang the start.
std::optional<std::string> readRegularFile(const std::filesystem::path& file, std::size_t maxBytes, std::string& why);

}  // namespace platform
