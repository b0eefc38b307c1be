// Cost of one typewriter step by text length, and of one frame with many running jobs.
#include <benchmark/benchmark.h>

#include <string>

#include "game/jobs/Job.h"
#include "game/text/TextDescriptionAnimator.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Label.h"

namespace {

// Plain words with a five-letter coloured fragment in every 50 characters.
std::string description(int length) {
    std::string out;
    int visible = 0;
    while (visible < length) {
        if (visible % 50 == 20) {
            out += "<#FF8000>Fox's</color>";
            visible += 5;
        } else {
            out += (visible % 7 == 6) ? ' ' : static_cast<char>('a' + visible % 26);
            ++visible;
        }
    }
    return out;
}

struct SteppedDescription : game::TextDescriptionAnimator {
    using TextDescriptionAnimator::AnimateText;
    using TextDescriptionAnimator::DeleteText;
};

struct World {
    platform::Engine engine{platform::EngineOptions::logicOnly()};
    SteppedDescription* animator = nullptr;
    World(int length) {
        engine.scenes().registerScene("Bench", [](platform::Scene&) {});
        engine.scenes().loadScene(0);
        engine.frame();
        auto* o = platform::GameObject::create("Description");
        o->addComponent<platform::Label>();
        animator = o->addComponent<SteppedDescription>();
        animator->TextSpeed = 0;  // stores the texts without starting a job
        animator->SetUp(description(length), "");
        animator->TextSpeed = 0.2f;
    }
};

template <bool Typing>
void stepBench(benchmark::State& state) {
    World w(static_cast<int>(state.range(0)));
    auto fresh = [&] {
        platform::Routine r = Typing ? w.animator->AnimateText() : w.animator->DeleteText();
        r.step();  // the first step prepares the texts; measured apart
        return r;
    };
    platform::Routine r = fresh();
    for (auto _ : state) {
        if (!r.step()) {
            state.PauseTiming();
            r = fresh();
            state.ResumeTiming();
        }
    }
    state.SetComplexityN(state.range(0));
}

void BM_DescriptionTypingStep(benchmark::State& state) { stepBench<true>(state); }
void BM_DescriptionDeletingStep(benchmark::State& state) { stepBench<false>(state); }
BENCHMARK(BM_DescriptionTypingStep)->Arg(200)->Arg(1000)->Arg(5000)->Complexity();
BENCHMARK(BM_DescriptionDeletingStep)->Arg(200)->Arg(1000)->Arg(5000)->Complexity();

// The first step of typing: stripping the tags and recording the fragments.
void BM_DescriptionTypingPreparation(benchmark::State& state) {
    World w(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        platform::Routine r = w.animator->AnimateText();
        r.step();
    }
}
BENCHMARK(BM_DescriptionTypingPreparation)->Arg(200)->Arg(1000)->Arg(5000);

// One engine frame hosting n jobs whose routines wait one frame per step.
void BM_FrameWithRunningJobs(benchmark::State& state) {
    platform::Engine engine(platform::EngineOptions::logicOnly());
    engine.scenes().registerScene("Bench", [](platform::Scene&) {});
    engine.scenes().loadScene(0);
    engine.frame();
    auto forever = []() -> platform::Routine {
        for (;;) co_yield platform::waitFrame();
    };
    std::vector<game::Job::Ptr> jobs;
    for (int i = 0; i < state.range(0); ++i) jobs.push_back(game::Job::make(forever()));
    engine.frame();
    for (auto _ : state) engine.frame();
    for (auto& j : jobs) j->kill();
}
BENCHMARK(BM_FrameWithRunningJobs)->Arg(0)->Arg(100);

}  // namespace
