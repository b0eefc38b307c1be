// Preferences: the first start by system language, later starts from the store, one instance per scene.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "game/content/PreferencesManager.h"
#include "game/content/Title.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/services/Localization.h"
#include "platform/services/Application.h"
#include "platform/services/SettingsStore.h"

using namespace game;

namespace {

struct ContentPreferencesTest : ::testing::Test {
    std::optional<platform::Engine> engine;
    void SetUp() override { start(); }

    // A fresh device: new engine, empty store, one scene loaded.
    void start() {
        engine.reset();
        engine.emplace(platform::EngineOptions::logicOnly());
        engine->scenes().registerScene("Menu", [](platform::Scene&) {});
        engine->scenes().registerScene("Gameplay", [](platform::Scene&) {});
        engine->scenes().loadScene("Menu");
        engine->frame();
    }
    platform::SettingsStore& store() { return engine->settings(); }
    void changeScene(const char* name) {
        engine->scenes().loadScene(name);
        engine->frame();
    }
    int managers() {
        int n = 0;
        engine->scenes().activeScene()->forEach([&](platform::GameObject& o) {
            if (o.getComponent<PreferencesManager>()) ++n;
        });
        return n;
    }
};

}  // namespace

TEST_F(ContentPreferencesTest, FirstStartPicksTheLanguageFromTheDevice) {
    struct Case {
        const char* system;
        SystemLanguage expected;
    };
    const Case cases[] = {
        {"Ukrainian", SystemLanguage::Russian}, {"Russian", SystemLanguage::Russian},
        {"Belarusian", SystemLanguage::Russian}, {"Polish", SystemLanguage::English},
        {"English", SystemLanguage::English},   {"Klingon", SystemLanguage::English},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.system);
        start();
        platform::Application::setSystemLanguageOverride(c.system);
        auto* prefs = PreferencesManager::Instance();
        ASSERT_NE(prefs, nullptr);
        EXPECT_EQ(prefs->LANGUAGE, c.expected);
        EXPECT_EQ(store().getString("LANGUAGE"), systemLanguageName(c.expected));
        EXPECT_EQ(store().getString("PREFERENCES_STATUS"), "READY");
        EXPECT_EQ(store().getInt("SOUND", -1), 1);
        for (auto key : {"IS_REWIEW_DONE", "IS_TUTORIAL_DONE", "IS_FREEZING", "REWIEW_TIMER"})
            EXPECT_EQ(store().getInt(key, -1), 0) << key;
        EXPECT_EQ(platform::Time::targetFrameRate(), 60);
    }
}

TEST_F(ContentPreferencesTest, LaterStartsIgnoreTheDeviceLanguage) {
    platform::Application::setSystemLanguageOverride("Russian");
    store().setString("PREFERENCES_STATUS", "READY");
    store().setString("LANGUAGE", "English");
    store().setInt("IS_TUTORIAL_DONE", 1);
    store().setInt("REWIEW_TIMER", 12);
    auto* prefs = PreferencesManager::Instance();
    EXPECT_EQ(prefs->LANGUAGE, SystemLanguage::English);
    EXPECT_TRUE(prefs->IS_TUTORIAL_DONE);
    EXPECT_EQ(prefs->REWIEW_TIMER, 12);
    EXPECT_FALSE(prefs->SOUND);  // no stored SOUND: off, as the stored form says
}

TEST_F(ContentPreferencesTest, StoredValuesAreReadStrictly) {
    struct Case {
        std::optional<int> sound;
        bool expected;
    };
    const Case cases[] = {{1, true}, {0, false}, {2, false}, {-1, false}, {std::nullopt, false}};
    for (const auto& c : cases) {
        start();
        store().setString("PREFERENCES_STATUS", "READY");
        store().setString("LANGUAGE", "Russian");
        if (c.sound) store().setInt("SOUND", *c.sound);
        EXPECT_EQ(PreferencesManager::Instance()->SOUND, c.expected) << (c.sound ? *c.sound : 99);
    }
}

TEST_F(ContentPreferencesTest, StoredLanguageTheGameCannotShowFallsBackToEnglish) {
    for (const char* stored : {"Klingon", "russian", "Polish", ""}) {
        SCOPED_TRACE(stored);
        start();
        store().setString("PREFERENCES_STATUS", "READY");
        store().setString("LANGUAGE", stored);
        EXPECT_EQ(PreferencesManager::Instance()->LANGUAGE, SystemLanguage::English);
    }
}

// A Russian table that cannot be used is not switched to, and so not stored: the feedback used to be
// filled the Russian way into the English format the screen still showed.
TEST_F(ContentPreferencesTest, RussianTableThatCannotBeUsedIsNeitherAppliedNorStored) {
    struct Case {
        const char* what;
        const char* russian;  // nullptr: no file
    } cases[] = {{"missing", nullptr}, {"not JSON", "{\"PLAY\": "}, {"not an object", "[\"PLAY\"]"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto assets = std::filesystem::temp_directory_path() / ("tq-prefs-" + std::to_string(::getpid()));
        std::filesystem::remove_all(assets);
        std::filesystem::create_directories(assets / "localization");
        std::filesystem::copy_file(std::filesystem::path(TQ_DEFAULT_ASSETS_DIR) / "localization" / "English.json",
                                   assets / "localization" / "English.json");
        if (c.russian) std::ofstream(assets / "localization" / "Russian.json") << c.russian;
        auto options = platform::EngineOptions::logicOnly();
        options.assetsDir = assets;
        engine.reset();
        engine.emplace(options);
        engine->scenes().registerScene("Menu", [](platform::Scene&) {});
        engine->scenes().loadScene("Menu");
        engine->frame();
        store().setString("PREFERENCES_STATUS", "READY");
        store().setString("LANGUAGE", "Russian");
        auto* prefs = PreferencesManager::Instance();
        EXPECT_EQ(prefs->LANGUAGE, SystemLanguage::English);
        prefs->LANGUAGE = SystemLanguage::Russian;
        prefs->Save();
        EXPECT_EQ(prefs->LANGUAGE, SystemLanguage::English);
        EXPECT_EQ(store().getString("LANGUAGE"), "English");
        EXPECT_EQ(platform::Localization::current().language(), "English");
        engine.reset();
        std::filesystem::remove_all(assets);
    }
}

TEST_F(ContentPreferencesTest, OneInstancePerSceneAndOnlySavedChangesCrossAChange) {
    auto* first = PreferencesManager::Instance();
    EXPECT_EQ(PreferencesManager::Instance(), first);
    EXPECT_EQ(managers(), 1);

    first->SOUND = false;
    first->Save();
    first->IS_FREEZING = true;  // changed after the save: lost with the scene
    changeScene("Gameplay");
    auto* second = PreferencesManager::Instance();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_FALSE(second->SOUND);
    EXPECT_FALSE(second->IS_FREEZING);
    EXPECT_EQ(managers(), 1);
}

TEST_F(ContentPreferencesTest, TitleTextsFollowTheLanguageAtEveryRead) {
    Title t;
    t.name_en = "Tetris";
    t.name_ru = "Тетрис";
    auto* prefs = PreferencesManager::Instance();
    prefs->LANGUAGE = SystemLanguage::English;
    EXPECT_EQ(t.NAME(), "Tetris");
    prefs->LANGUAGE = SystemLanguage::Russian;
    EXPECT_EQ(t.NAME(), "Тетрис");
    t.name_ru.reset();
    EXPECT_EQ(t.NAME(), "UNDEFINED");
}
