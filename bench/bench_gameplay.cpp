// A whole game of 1,000 titles answered right in freezing mode, on the real gameplay scene,
// headless. Reports frames per second of the simulation, time per answer and SaveData's share.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "game/config/SceneSettings.h"
#include "game/content/Database.h"
#include "game/gameplay/GameplayController.h"
#include "game/common/GameServices.h"
#include "game/gameplay/ads/SimulatedAds.h"
#include "game/scenes/GameplaySceneBuilder.h"
#include "platform/core/Engine.h"
#include "platform/services/SettingsStore.h"

namespace {

std::filesystem::path writeCatalogue(int n) {
    nlohmann::json titles = nlohmann::json::array();
    for (int i = 0; i < n; ++i) {
        titles.push_back({{"id", i}, {"title_type", "ANIME"}, {"name_en", "Title number " + std::to_string(i)},
                          {"name_ru", "Тайтл номер " + std::to_string(i)},
                          {"description_en", "A description of title " + std::to_string(i) + " with <#FF8000FF>colour</color>."},
                          {"hint_en", "A hint."}, {"description_ru", "Описание тайтла " + std::to_string(i) + "."},
                          {"hint_ru", "Подсказка."}, {"TRIES", 0}, {"GUESSED_FIRST_TRY", 2}, {"GUESSED_SECOND_TRY", 1},
                          {"GUESSED_THIRD_TRY", 1}});
    }
    auto path = std::filesystem::temp_directory_path() / "tq_bench_titles.json";
    std::ofstream(path) << nlohmann::json{{"DataName", "Bench"}, {"Titles", titles}}.dump();
    return path;
}

void BM_WholeGameFreezing(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const auto catalogue = writeCatalogue(n);
    double frames = 0, answers = 0, saveSeconds = 0, simSeconds = 0;
    for (auto _ : state) {
        platform::EngineOptions opts = platform::EngineOptions::logicOnly();
        opts.seed = 1;
        platform::Engine engine(opts);
        game::SceneSettings settings;
        auto& services = game::GameServices::of(engine);
        services.useSettings(&settings);
        services.useAds(std::make_shared<game::ads::SimulatedAdsSdk>(settings.Gameplay.Ads));
        game::Database db;
        db.LoadCatalogue(catalogue);
        services.useCatalogue(&db);
        auto& store = engine.settings();
        store.setString("PREFERENCES_STATUS", "READY");
        store.setString("LANGUAGE", "English");
        store.setInt("IS_FREEZING", 1);
        store.setInt("IS_TUTORIAL_DONE", 1);
        engine.scenes().registerScene("Gameplay", [](platform::Scene& s) { game::GameplaySceneBuilder::build(s); });
        engine.scenes().loadScene("Gameplay");

        const auto t0 = std::chrono::steady_clock::now();
        long frameCount = 0;
        int answered = 0;
        for (long guard = 0; guard < 1000L * n; ++guard) {
            engine.frame();
            ++frameCount;
            auto* c = engine.scenes().findObjectOfType<game::GameplayController>();
            if (!c || c->IS_GAME_OVER) break;
            if (c->CurrentTitle && !c->IS_PREPARING_NEX_TITLE && !c->IS_ANIMATING_AFTER_GUESS &&
                c->NextTitleJob && !c->NextTitleJob->running()) {
                c->TryToGiveAnswer(c->rightAnswerPosition);
                ++answered;
            }
        }
        simSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        frames += static_cast<double>(frameCount);
        answers += answered;
        // SaveData alone, at the size the game reached, as often as the answers called it.
        const auto s0 = std::chrono::steady_clock::now();
        for (int i = 0; i < 50; ++i) db.SaveData();
        saveSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - s0).count() / 50 * answered;
    }
    state.counters["frames_per_second"] = frames / simSeconds;
    state.counters["ms_per_answer"] = 1000.0 * simSeconds / answers;
    state.counters["savedata_share"] = saveSeconds / simSeconds;
    state.counters["answers"] = answers / static_cast<double>(state.iterations());
}

}  // namespace

BENCHMARK(BM_WholeGameFreezing)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);
