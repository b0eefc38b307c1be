// Shared set-up for widget tests: a logic-only engine with one empty scene and pointer helpers.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Engine.h"

namespace uitest {

using namespace platform;

struct UiFixture : ::testing::Test {
    Engine engine{platform::EngineOptions::logicOnly()};
    std::vector<std::function<void(platform::InputFeed&)>> script;  // one entry per coming frame

    void SetUp() override {
        engine.scenes().registerScene("Test", [](Scene&) {});
        engine.scenes().loadScene(0);
        engine.onCommandStep = [this](Engine& e) {
            if (script.empty()) return;
            auto step = script.front();
            script.erase(script.begin());
            if (step) {
                platform::InputFeed feed(e.input());
                step(feed);
            }
        };
        engine.frame();
    }

    GameObject* object(const char* name, Rect r, GameObject* parent = nullptr) {
        GameObject* o = GameObject::create(name, parent);
        o->size = {r.w, r.h};
        Vec2 centre{r.x + r.w / 2, r.y + r.h / 2};
        o->setWorldPosition(centre);
        return o;
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.frame();
    }
    // A press and a release at one point, in one frame.
    void tap(Vec2 p) {
        script.push_back([p](platform::InputFeed& in) {
            in.pointerDown(p);
            in.pointerUp(p);
        });
        engine.frame();
    }
    void drag(Vec2 from, Vec2 to) {
        script.push_back([from](platform::InputFeed& in) { in.pointerDown(from); });
        script.push_back([to](platform::InputFeed& in) { in.pointerMove(to); });
        script.push_back([to](platform::InputFeed& in) { in.pointerUp(to); });
        frames(3);
    }
    void type(const std::string& utf8) {
        script.push_back([utf8](platform::InputFeed& in) { in.text(utf8); });
        engine.frame();
    }
    // Layout only runs on drawn frames; widget tests call it the same way the engine does.
    static void layoutTree(GameObject& o) {
        for (auto& c : o.components()) c->layout();
        for (auto& ch : o.children()) layoutTree(*ch);
    }
};

}  // namespace uitest
