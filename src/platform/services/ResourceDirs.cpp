#include "platform/services/ResourceDirs.h"

#include <SDL.h>

#include <cstdlib>
#include <system_error>

namespace platform {

namespace {

std::filesystem::path locate(const std::filesystem::path& exeDir, std::string_view installName, const char* name) {
    std::error_code ec;
    const std::filesystem::path beside = exeDir / name;
    if (installName.empty() || std::filesystem::is_directory(beside, ec)) return beside;
    return (exeDir.parent_path() / "share" / installName / name).lexically_normal();
}

}  // namespace

std::filesystem::path executableDir() {
    // SDL_GetBasePath needs no SDL_Init and ends with a separator.
    if (char* base = SDL_GetBasePath()) {
        std::filesystem::path dir(base);
        SDL_free(base);
        return dir.parent_path();
    }
    std::error_code ec;
    return std::filesystem::current_path(ec);
}

ResourceDirs findResourceDirs(const std::filesystem::path& exeDir, std::string_view installName) {
    ResourceDirs dirs;
    const char* env = std::getenv("TQ_ASSETS_DIR");
    dirs.assets = env && *env ? std::filesystem::path(env) : locate(exeDir, installName, "assets");
    dirs.fonts = locate(exeDir, installName, "fonts");
    return dirs;
}

}  // namespace platform
