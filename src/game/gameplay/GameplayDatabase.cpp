#include "game/gameplay/GameplayDatabase.h"

#include <memory>

#include "game/config/SceneSettings.h"
#include "platform/services/Application.h"
#include "platform/services/Log.h"

namespace game {

namespace {
Database* g_override = nullptr;
std::unique_ptr<Database> g_shipped;
}  // namespace

Database& GameplayDatabase::get() {
    if (g_override) return *g_override;
    if (!g_shipped) {
        g_shipped = std::make_unique<Database>();
        std::filesystem::path path = SceneSettings::current().Gameplay.Catalogue;
        if (path.is_relative()) path = platform::Application::assetsDir() / path;
        for (const auto& problem : g_shipped->LoadCatalogue(path))
            platform::log::errorf("Catalogue {}: {}", path.string(), problem.line());
    }
    return *g_shipped;
}

void GameplayDatabase::set(Database* database) { g_override = database; }

}  // namespace game
