// Scenes: replacement, surviving objects, held and allowed activation, finding components.
#include <gtest/gtest.h>

#include "platform/core/Component.h"
#include "platform/core/Engine.h"

using namespace platform;

namespace {

struct Marker : Component {
    int* destroyed = nullptr;
    void onDestroy() override {
        if (destroyed) ++*destroyed;
    }
};

struct Loader : Component {
    std::shared_ptr<SceneLoadOperation> op;
};

struct SceneFixture : ::testing::Test {
    Engine engine{platform::EngineOptions::logicOnly()};
    int destroyedCount = 0;
    int built = 0;
    void SetUp() override {
        engine.scenes().registerScene("Splash", [this](Scene& s) {
            ++built;
            auto* m = s.createObject("Thing")->addComponent<Marker>();
            m->destroyed = &destroyedCount;
        });
        engine.scenes().registerScene("Menu", [this](Scene& s) {
            ++built;
            s.createObject("MenuRoot")->addChild("Child");
        });
    }
};

}  // namespace

TEST_F(SceneFixture, LoadReplacesSceneAndDestroysOldObjects) {
    engine.scenes().loadScene(0);
    engine.frame();
    ASSERT_EQ(engine.scenes().activeScene()->name(), "Splash");
    ASSERT_NE(engine.scenes().findObjectOfType<Marker>(), nullptr);
    engine.scenes().loadScene("Menu");
    engine.frame();
    EXPECT_EQ(engine.scenes().activeScene()->name(), "Menu");
    EXPECT_EQ(engine.scenes().activeScene()->buildIndex(), 1);
    EXPECT_EQ(destroyedCount, 1);
    EXPECT_EQ(engine.scenes().findObjectOfType<Marker>(), nullptr);
    EXPECT_NE(engine.scenes().findObject("MenuRoot/Child"), nullptr);
}

TEST_F(SceneFixture, SurvivingObjectsStayAcrossLoads) {
    engine.scenes().loadScene(0);
    engine.frame();
    auto* keep = GameObject::createWith<Marker>("Keep");
    keep->destroyed = &destroyedCount;
    engine.scenes().dontDestroyOnLoad(&keep->gameObject());
    engine.scenes().loadScene("Menu");
    engine.frame();
    EXPECT_EQ(destroyedCount, 1);  // only the splash's Thing
    EXPECT_EQ(engine.scenes().findObjectOfType<Marker>(), keep);
}

TEST_F(SceneFixture, HeldActivationWaitsUntilAllowed) {
    engine.scenes().loadScene(0);
    engine.frame();
    auto op = engine.scenes().loadSceneAsync("Menu");
    op->allowSceneActivation = false;
    for (int i = 0; i < 10; ++i) engine.frame();
    EXPECT_FALSE(op->isDone());
    EXPECT_EQ(engine.scenes().activeScene()->name(), "Splash");
    op->allowSceneActivation = true;
    engine.frame();
    EXPECT_TRUE(op->isDone());
    EXPECT_EQ(engine.scenes().activeScene()->name(), "Menu");
}

TEST_F(SceneFixture, RoutinesOfTheOldSceneEndWithIt) {
    engine.scenes().loadScene(0);
    engine.frame();
    auto* host = engine.scenes().findObjectOfType<Marker>();
    int steps = 0;
    auto r = [&]() -> Routine {
        for (;;) {
            ++steps;
            co_yield waitFrame();
        }
    };
    host->startRoutine(r());
    engine.scenes().loadScene("Menu");
    engine.frame();
    int after = steps;
    engine.frame();
    EXPECT_EQ(steps, after);
    EXPECT_EQ(engine.routines().count(), 0u);
}

TEST_F(SceneFixture, TimeSinceLevelLoadRestartsOnLoad) {
    engine.scenes().loadScene(0);
    for (int i = 0; i < 30; ++i) engine.frame();
    EXPECT_NEAR(engine.time().sinceLevelLoad(), 29.0 / 60.0, 1e-6);
    engine.scenes().loadScene("Menu");
    engine.frame();
    EXPECT_NEAR(engine.time().sinceLevelLoad(), 0.0, 1e-9);
}

TEST_F(SceneFixture, DestroyedObjectsAreReleasedAtEndOfFrame) {
    engine.scenes().loadScene(0);
    engine.frame();
    auto* obj = engine.scenes().findObject("Thing");
    GameObject::destroy(obj);
    EXPECT_EQ(engine.scenes().findObject("Thing"), nullptr);
    EXPECT_EQ(destroyedCount, 0);
    engine.frame();
    EXPECT_EQ(destroyedCount, 1);
    EXPECT_TRUE(engine.scenes().activeScene()->roots().empty());
}

TEST(Transforms, WorldRectFollowsParentScaleAndPosition) {
    Engine engine{platform::EngineOptions::logicOnly()};
    auto* root = GameObject::create("Root");
    root->localPosition = {100, 0, 0};
    root->localScale = {2, 2, 1};
    auto* child = root->addChild("Child");
    child->localPosition = {10, -20, 0};
    child->size = {50, 30};
    Rect r = child->worldRect();
    EXPECT_FLOAT_EQ(r.x, 540 + 100 + 20 - 50);
    EXPECT_FLOAT_EQ(r.y, 960 - 40 - 30);
    EXPECT_FLOAT_EQ(r.w, 100);
    EXPECT_FLOAT_EQ(r.h, 60);
    EXPECT_EQ(child->path(), "Root/Child");
}
