// Shared set-up for the menu tests: the real "Menu" scene in a logic-only engine, with a typing
// clip that the silent device records, and helpers to step time and drive the menu.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/content/PreferencesManager.h"
#include "game/effects/SoundController.h"
#include "game/menu/MenuController.h"
#include "game/scenes/MenuSceneBuilder.h"
#include "platform/audio/Audio.h"
#include "platform/core/Engine.h"
#include "platform/services/SettingsStore.h"
#include "platform/ui/Animator.h"

namespace menutest {

using State = game::MenuController::State;
constexpr double kFrame = 1.0 / 60.0;

struct MenuFixture : ::testing::Test {
    mutable platform::Engine engine{platform::EngineOptions::logicOnly()};
    std::vector<std::function<void(platform::InputFeed&)>> script;  // one entry per coming frame
    // Runs right after the menu is built, before its first frame (wire extra listeners here).
    std::function<void(platform::Scene&)> afterBuild;

    void SetUp() override {
        engine.scenes().registerScene("Start", [](platform::Scene&) {});
        engine.scenes().registerScene("Menu", [this](platform::Scene& s) {
            game::MenuSceneBuilder::build(s);
            if (auto* sound = game::SoundController::Instance.get()) sound->TypingSounds = {typingClip()};
            if (afterBuild) afterBuild(s);
        });
        engine.scenes().registerScene("Gameplay", [](platform::Scene&) {});
        engine.onCommandStep = [this](platform::Engine& e) {
            if (script.empty()) return;
            auto step = script.front();
            script.erase(script.begin());
            if (step) {
                platform::InputFeed feed(e.input());
                step(feed);
            }
        };
        engine.scenes().loadScene(0);
        engine.frame();
    }

    static std::shared_ptr<platform::AudioClip> typingClip() {
        auto clip = std::make_shared<platform::AudioClip>();
        clip->path = "typing";
        clip->data = std::make_shared<int>(1);
        return clip;
    }

    // Stored preferences for the coming menu scene, written the game's own way.
    void storePreferences(const std::function<void(game::PreferencesManager&)>& edit) {
        auto* prefs = game::PreferencesManager::Instance();
        ASSERT_NE(prefs, nullptr);
        edit(*prefs);
        prefs->Save();
    }

    // Loads the menu; with settle, waits until the opening transition is over.
    void openMenu(bool settle = true) {
        engine.scenes().loadScene("Menu");
        engine.frame();
        ASSERT_NE(menu(), nullptr);
        if (settle) {
            ASSERT_GE(framesUntil([&] { return state() == State::Main; }), 0);
        }
        engine.audio().clearPlayed();
    }

    game::MenuController* menu() const { return engine.scenes().findObjectOfType<game::MenuController>(); }
    State state() const { return menu()->currentState(); }
    int param(const char* animatorPath) const {
        auto* o = engine.scenes().findObject(animatorPath);
        return o && o->getComponent<platform::Animator>() ? o->getComponent<platform::Animator>()->getInteger("State")
                                                          : -99;
    }
    platform::Animator* animator(const char* path) const {
        auto* o = engine.scenes().findObject(path);
        return o ? o->getComponent<platform::Animator>() : nullptr;
    }
    std::size_t sounds() const { return engine.audio().played().size(); }

    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.frame();
    }
    void seconds(double s) { frames(static_cast<int>(std::lround(s / kFrame))); }
    // Steps frames until pred holds, at most limit of them; returns the frames taken or -1.
    int framesUntil(const std::function<bool()>& pred, int limit = 2000) {
        for (int i = 1; i <= limit; ++i) {
            engine.frame();
            if (pred()) return i;
        }
        return -1;
    }
    void key(platform::Key k) {
        script.push_back([k](platform::InputFeed& in) { in.keyReleased(k); });
        engine.frame();
    }
    // Seconds from now until the menu reaches the state.
    double secondsUntil(State s, int limit = 2000) {
        int n = framesUntil([&] { return state() == s; }, limit);
        return n < 0 ? -1.0 : n * kFrame;
    }
};

}  // namespace menutest
