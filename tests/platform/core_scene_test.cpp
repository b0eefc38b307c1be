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

namespace {

// Destroys another object from its own onDestroy.
struct Chain : Component {
    GameObject* next = nullptr;
    int* destroyed = nullptr;
    void onDestroy() override {
        ++*destroyed;
        GameObject::destroy(next);
    }
};

}  // namespace

// Only the branches that hold a destroyed object are walked at the end of a frame; wherever it
// sits or is moved to, it is released, its onDestroy runs once, and nothing else goes.
TEST(DestroyedObjects, AreReleasedWhereverTheyAre) {
    enum class Move { Stay, UnderOther, ToRoot };
    const struct {
        const char* name;
        int depth;  // of the destroyed object under Root
        Move move;
    } cases[] = {
        {"a root", 0, Move::Stay},
        {"a child", 1, Move::Stay},
        {"deep in the tree", 4, Move::Stay},
        {"moved under another branch after", 3, Move::UnderOther},
        {"moved to the scene's roots after", 2, Move::ToRoot},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Engine engine{platform::EngineOptions::logicOnly()};
        Scene& scene = *engine.scenes().activeScene();
        int destroyed = 0, kept = 0;
        GameObject* other = scene.createObject("Other")->addChild("Deep");
        other->addComponent<Marker>()->destroyed = &kept;
        GameObject* target = scene.createObject("Root");
        for (int d = 0; d < c.depth; ++d) target = target->addChild("Level");
        target->addComponent<Marker>()->destroyed = &destroyed;
        target->addChild("Below")->addComponent<Marker>()->destroyed = &destroyed;
        engine.frame();
        GameObject* parent = target->parent();
        GameObject::destroy(target);
        if (c.move == Move::UnderOther) target->setParent(other);
        if (c.move == Move::ToRoot) target->setParent(nullptr);
        GameObject* holder = c.move == Move::UnderOther ? other : c.move == Move::ToRoot ? nullptr : parent;
        engine.frame();
        EXPECT_EQ(destroyed, 2);
        EXPECT_EQ(kept, 0);
        const auto& siblings = holder ? holder->children() : scene.roots();
        for (const auto& s : siblings) EXPECT_NE(s.get(), target);
        engine.frame();
        EXPECT_EQ(destroyed, 2);
    }
}

// An object destroyed by another's onDestroy, while the frame's release runs, goes by the next frame.
TEST(DestroyedObjects, DestroyedDuringTheReleaseGoNext) {
    Engine engine{platform::EngineOptions::logicOnly()};
    Scene& scene = *engine.scenes().activeScene();
    int destroyed = 0;
    GameObject* late = scene.createObject("A")->addChild("B")->addChild("Late");
    late->addComponent<Marker>()->destroyed = &destroyed;
    GameObject* first = scene.createObject("C")->addChild("First");
    auto* chain = first->addComponent<Chain>();
    chain->destroyed = &destroyed;
    chain->next = late;
    engine.frame();
    GameObject::destroy(first);
    engine.frame();
    engine.frame();
    EXPECT_EQ(destroyed, 2);
    EXPECT_TRUE(scene.find("A/B")->children().empty());
    EXPECT_TRUE(scene.find("C")->children().empty());
}
