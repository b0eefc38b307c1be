// @file The five addresses of the menu, read from the "Menu" object of the scene settings.
#pragma once

#include <string>

#include <nlohmann/json_fwd.hpp>

namespace game {

class MenuController;

struct MenuLinks {
    std::string LINK_GOOGLE_PLAY = "https://";
    std::string LINK_ANIMATION_BY = "https://";
    std::string LINK_MUSIC_BY = "https://";
    std::string LINK_DEVELOPED_BY = "https://";
    std::string LINK_SUGGEST_TITLE = "https://";

    // Takes each address the object has; a value that is not an http(s) address text is logged
    // and the value held stays. Anything but an object changes nothing.
    void apply(const nlohmann::json& menu);
    void applyTo(MenuController& controller) const;

    // The "Menu" object of this run's scene settings.
    static MenuLinks current();
};

}  // namespace game
