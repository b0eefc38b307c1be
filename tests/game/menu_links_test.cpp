// The menu's addresses from the scene settings: only web addresses are taken.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "game/config/SceneSettings.h"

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
        {"", "https://"},
        {42, "https://"},
        {nullptr, "https://"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.dump());
        game::SceneSettings s;
        const nlohmann::json doc = {
            {"Menu", {{"LINK_SUGGEST_TITLE", c.value}, {"LINK_MUSIC_BY", "https://music.example"}}}};
        EXPECT_TRUE(s.apply(doc.dump(), "test"));
        EXPECT_EQ(s.Menu.Links.LINK_SUGGEST_TITLE, c.expected);
        EXPECT_EQ(s.Menu.Links.LINK_MUSIC_BY, "https://music.example");  // a bad neighbour spoils nothing
        EXPECT_EQ(s.Menu.Links.LINK_GOOGLE_PLAY, "https://");
    }
    game::SceneSettings untouched;
    untouched.apply(R"({"Menu":[1,2]})", "test");
    EXPECT_EQ(untouched.Menu.Links.LINK_DEVELOPED_BY, "https://");
}

}  // namespace
