// assets/config/local.json, which `make serve` players run the game with, must stay the game's
// usual settings with only the service's addresses pointed at 127.0.0.1:8080.
#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

namespace {

nlohmann::json readJson(const std::string& path) {
    std::ifstream in(path);
    EXPECT_TRUE(in) << path;
    return nlohmann::json::parse(in, nullptr, false);
}

TEST(LocalConfig, IsTheUsualSettingsWithTheLocalAddresses) {
    nlohmann::json usual = readJson(TQ_SOURCE_DIR "/assets/config/settings.json");
    nlohmann::json local = readJson(TQ_SOURCE_DIR "/assets/config/local.json");
    ASSERT_TRUE(usual.is_object());
    ASSERT_TRUE(local.is_object());
    const struct {
        const char* scene;
        const char* key;
        const char* address;
    } links[] = {{"Gameplay", "LINK_STATISTICS", "http://127.0.0.1:8080/statistics"},
                 {"Gameplay", "LINK_UPDATE", "http://127.0.0.1:8080/answer"},
                 {"Menu", "LINK_SUGGEST_TITLE", "http://127.0.0.1:8080/suggestion"}};
    for (const auto& l : links) {
        EXPECT_EQ(local[l.scene].value(l.key, ""), l.address) << l.key;
        local[l.scene][l.key] = usual[l.scene][l.key];
    }
    EXPECT_EQ(local, usual) << "local.json differs from settings.json beyond the three addresses";
}

}  // namespace
