// assets/config/local.json, which players of `make serve` run the game with, is read over the
// usual settings: it must name settings that exist and change only the service's addresses.
#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

namespace {

nlohmann::json readJson(const std::string& path) {
    std::ifstream in(path);
    EXPECT_TRUE(in) << path;
    return nlohmann::json::parse(in, nullptr, false);
}

TEST(LocalConfig, ChangesOnlyTheServiceAddressesToTheLocalOnes) {
    nlohmann::json usual = readJson(TQ_SOURCE_DIR "/assets/config/settings.json");
    nlohmann::json local = readJson(TQ_SOURCE_DIR "/assets/config/local.json");
    ASSERT_TRUE(usual.is_object());
    ASSERT_TRUE(local.is_object());
    const nlohmann::json expected = {
        {"Gameplay",
         {{"LINK_STATISTICS", "http://127.0.0.1:8080/statistics"}, {"LINK_UPDATE", "http://127.0.0.1:8080/answer"}}},
        {"Menu", {{"LINK_SUGGEST_TITLE", "http://127.0.0.1:8080/suggestion"}}}};
    EXPECT_EQ(local, expected);
    for (const auto& [scene, keys] : expected.items())
        for (const auto& [key, value] : keys.items())
            EXPECT_TRUE(usual.contains(scene) && usual[scene].contains(key)) << scene << "." << key << " is no setting";
}

}  // namespace
