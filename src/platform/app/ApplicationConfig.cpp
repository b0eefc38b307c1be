// The config file is an engine option; Application only passes it on to game code.
#include "platform/core/Engine.h"
#include "platform/services/Application.h"

namespace platform {

std::filesystem::path Application::configFile() {
    return Engine::exists() ? Engine::current().options().configFile : std::filesystem::path();
}

}  // namespace platform
