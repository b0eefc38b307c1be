// The menu's addresses from the scene settings: only web addresses are taken.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "game/menu/MenuLinks.h"

namespace {

TEST(MenuLinks, TakesWebAddressesAndKeepsTheDefaultForAnythingElse) {
    struct Case {
        nlohmann::json value;
        std::string expected;
    };
    const Case cases[] = {
        {"https://store.example/app", "https://store.example/app"},
        {"http://127.0.0.1:8080/suggest", "http://127.0.0.1:8080/suggest"},
        {"file:///etc/passwd", "https://"},
        {"javascript:alert(1)", "https://"},
        {"; rm -rf ~", "https://"},
        {42, "https://"},
        {nullptr, "https://"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.dump());
        game::MenuLinks links;
        links.apply({{"LINK_SUGGEST_TITLE", c.value}, {"LINK_MUSIC_BY", "https://music.example"}});
        EXPECT_EQ(links.LINK_SUGGEST_TITLE, c.expected);
        EXPECT_EQ(links.LINK_MUSIC_BY, "https://music.example");  // a bad neighbour spoils nothing
        EXPECT_EQ(links.LINK_GOOGLE_PLAY, "https://");
    }
    game::MenuLinks untouched;
    untouched.apply(nlohmann::json::array({1, 2}));
    EXPECT_EQ(untouched.LINK_DEVELOPED_BY, "https://");
}

}  // namespace
