// One frame of a scene with 1,000 objects and 200 routines waiting (frames and seconds).
#include <benchmark/benchmark.h>

#include "platform/core/Component.h"
#include "platform/core/Engine.h"

using namespace platform;

namespace {
struct Spinner : Component {
    float angle = 0;
    void update() override { angle += Time::deltaTime(); }
};

Routine waiter(int i) {
    for (;;) {
        if (i % 2) co_yield waitFrame();
        else co_yield waitSeconds(0.5f);
    }
}
}  // namespace

static void BM_FrameThousandObjects(benchmark::State& state) {
    Engine engine(EngineOptions::logicOnly());
    GameObject* root = GameObject::create("Root");
    std::vector<Spinner*> spinners;
    for (int i = 0; i < 1000; ++i) {
        GameObject* parent = i < 100 ? root : root->children()[static_cast<std::size_t>(i % 100)].get();
        spinners.push_back(parent->addChild("Obj" + std::to_string(i))->addComponent<Spinner>());
    }
    for (int i = 0; i < 200; ++i) spinners[static_cast<std::size_t>(i)]->startRoutine(waiter(i));
    engine.frame();
    for (auto _ : state) engine.frame();
    benchmark::DoNotOptimize(spinners.back()->angle);
}
BENCHMARK(BM_FrameThousandObjects)->Unit(benchmark::kMicrosecond);
