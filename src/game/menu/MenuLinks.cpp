#include "game/menu/MenuLinks.h"

#include <nlohmann/json.hpp>

#include "game/menu/MenuController.h"
#include "platform/services/Log.h"

#if __has_include("game/config/SceneSettings.h")
#include "game/config/SceneSettings.h"
#define TQ_MENU_HAS_SCENE_SETTINGS 1
#else
#include <fstream>

#include "platform/services/Application.h"
#endif

namespace game {

namespace {
// Only web addresses: the value goes to the system's opener, which would run anything else.
bool isWebAddress(const std::string& s) { return s.rfind("https://", 0) == 0 || s.rfind("http://", 0) == 0; }
}  // namespace

void MenuLinks::apply(const nlohmann::json& menu) {
    if (!menu.is_object()) {
        if (!menu.is_null()) platform::log::error("Scene settings: \"Menu\" is not an object; the menu keeps its addresses");
        return;
    }
    auto take = [&](const char* key, std::string& field) {
        auto it = menu.find(key);
        if (it == menu.end()) return;
        if (!it->is_string() || !isWebAddress(it->get<std::string>())) {
            platform::log::errorf("Scene settings: Menu.{} must be an http or https address; \"{}\" is kept", key,
                                  field);
            return;
        }
        field = it->get<std::string>();
    };
    take("LINK_GOOGLE_PLAY", LINK_GOOGLE_PLAY);
    take("LINK_ANIMATION_BY", LINK_ANIMATION_BY);
    take("LINK_MUSIC_BY", LINK_MUSIC_BY);
    take("LINK_DEVELOPED_BY", LINK_DEVELOPED_BY);
    take("LINK_SUGGEST_TITLE", LINK_SUGGEST_TITLE);
}

void MenuLinks::applyTo(MenuController& c) const {
    c.LINK_GOOGLE_PLAY = LINK_GOOGLE_PLAY;
    c.LINK_ANIMATION_BY = LINK_ANIMATION_BY;
    c.LINK_MUSIC_BY = LINK_MUSIC_BY;
    c.LINK_DEVELOPED_BY = LINK_DEVELOPED_BY;
    c.LINK_SUGGEST_TITLE = LINK_SUGGEST_TITLE;
}

MenuLinks MenuLinks::current() {
    MenuLinks links;
#ifdef TQ_MENU_HAS_SCENE_SETTINGS
    links.apply(SceneSettings::current().Menu);
#else
    // Until the shared settings loader is in this build: the shipped file, then --config.
    auto applyFile = [&](const std::filesystem::path& file) {
        if (file.empty()) return;
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            platform::log::errorf("Scene settings: cannot read {}", file.string());
            return;
        }
        auto doc = nlohmann::json::parse(in, nullptr, false);
        if (doc.is_discarded() || !doc.is_object()) {
            platform::log::errorf("Scene settings: {} is not a JSON object; ignored", file.string());
            return;
        }
        if (auto it = doc.find("Menu"); it != doc.end()) links.apply(*it);
    };
    applyFile(platform::Application::assetsDir() / "config" / "settings.json");
    applyFile(platform::Application::configFile());
#endif
    return links;
}

}  // namespace game
