// Pointer dispatch: topmost target wins, clipped children are not hit, a drag is not a tap.
#include <gtest/gtest.h>

#include "platform/core/Component.h"
#include "platform/core/Engine.h"
#include "platform/ui/VerticalLayoutGroup.h"

using namespace platform;

namespace {

struct Catcher : Component {
    int clicks = 0;
    bool raycastTarget() const override { return true; }
    bool onPointerClick(Vec2) override {
        ++clicks;
        return true;
    }
};

struct Clipper : Component {
    bool raycastTarget() const override { return false; }
    bool clipsChildren() const override { return true; }
};

struct PointerFixture : ::testing::Test {
    Engine engine{EngineOptions::logicOnly()};
    void tap(Vec2 world, Vec2 releaseAt) {
        engine.onCommandStep = [&](Engine& e) {
            platform::InputFeed feed(e.input());
            feed.pointerDown(Camera::main().worldToScreenPoint(world));
            feed.pointerUp(Camera::main().worldToScreenPoint(releaseAt));
            e.onCommandStep = nullptr;
        };
        engine.frame();
    }
};

Catcher* makeCatcher(GameObject* parent, const char* name, Vec3 pos, Vec2 size) {
    GameObject* o = parent ? parent->addChild(name) : GameObject::create(name);
    o->localPosition = pos;
    o->size = size;
    return o->addComponent<Catcher>();
}

// Moves its object's only child to the right edge, as a layout group would.
struct PushRight : Component {
    void layout() override { gameObject().children()[0]->localPosition = {400, 0, 0}; }
};

}  // namespace

TEST_F(PointerFixture, HeadlessTapsMeetTheLaidOutPositionWithoutDrawing) {
    GameObject* group = GameObject::create("Group");
    group->size = {1080, 200};
    auto* item = makeCatcher(group, "Item", {}, {100, 100});
    group->addComponent<PushRight>();
    engine.frame();
    tap({540 + 400, 960}, {540 + 400, 960});
    EXPECT_EQ(item->clicks, 1);
}

TEST_F(PointerFixture, TopmostTargetGetsTheClick) {
    auto* below = makeCatcher(nullptr, "Below", {}, {400, 400});
    auto* above = makeCatcher(nullptr, "Above", {}, {200, 200});
    tap({540, 960}, {540, 960});
    EXPECT_EQ(above->clicks, 1);
    EXPECT_EQ(below->clicks, 0);
    tap({540 + 150, 960}, {540 + 150, 960});  // outside the small one
    EXPECT_EQ(below->clicks, 1);
}

TEST_F(PointerFixture, ChildrenClippedAwayAreNotHit) {
    auto* behind = makeCatcher(nullptr, "Behind", {}, {1080, 1920});
    GameObject* view = GameObject::create("View");
    view->size = {400, 200};
    view->addComponent<Clipper>();
    auto* item = makeCatcher(view, "Item", {0, 300, 0}, {400, 100});  // scrolled below the view
    tap({540, 960 + 300}, {540, 960 + 300});
    EXPECT_EQ(item->clicks, 0);
    EXPECT_EQ(behind->clicks, 1);
}

TEST_F(PointerFixture, DragEndingOnTheSameObjectIsNotATap) {
    auto* big = makeCatcher(nullptr, "Big", {}, {800, 800});
    tap({540, 700}, {540, 900});
    EXPECT_EQ(big->clicks, 0);
    tap({540, 700}, {545, 705});
    EXPECT_EQ(big->clicks, 1);
}

// Scripted headless runs draw nothing; a tap must still find the children where the group puts them.
TEST_F(PointerFixture, LaidOutChildrenAreHitWithoutADisplay) {
    GameObject* group = GameObject::create("Group");
    group->size = {400, 300};
    group->addComponent<VerticalLayoutGroup>();
    std::vector<Catcher*> rows;
    for (const char* name : {"Row0", "Row1", "Row2"}) rows.push_back(makeCatcher(group, name, {}, {400, 100}));
    engine.frame();
    tap({540, 960 + 100}, {540, 960 + 100});  // the bottom row's centre
    EXPECT_EQ(rows[0]->clicks, 0);
    EXPECT_EQ(rows[1]->clicks, 0);
    EXPECT_EQ(rows[2]->clicks, 1);
}
