// Where the read-only files are: the assets and the fonts. A build tree keeps them beside the
// executable; an installed copy keeps them in ../share/<installName>/ from its bin/ folder.
#pragma once

#include <filesystem>
#include <string_view>

namespace platform {

struct ResourceDirs {
    std::filesystem::path assets;
    std::filesystem::path fonts;
};

// The folder of the running executable (SDL's base path); the working folder when unknown.
std::filesystem::path executableDir();

// TQ_ASSETS_DIR, when set, names the assets. Otherwise each folder is the first that exists of
// <exeDir>/<name> and <exeDir>/../share/<installName>/<name>; when neither does, the installed
// place, so that the error a missing file causes names where it was looked for. An empty
// installName looks beside the executable only.
ResourceDirs findResourceDirs(const std::filesystem::path& exeDir, std::string_view installName);

}  // namespace platform
