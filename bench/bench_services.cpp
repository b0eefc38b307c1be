// The services the game touches on every answer and every frame.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/services/Http.h"
#include "platform/services/Localization.h"
#include "platform/services/Log.h"
#include "platform/services/SettingsStore.h"

namespace {

std::filesystem::path scratch(const char* name) {
    auto p = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(p);
    std::filesystem::create_directories(p);
    return p;
}

// One SaveData: seven list texts and four integers, then a commit (WAL, no fsync).
void BM_SettingsSaveAndCommit(benchmark::State& state) {
    platform::log::init({}, true);
    auto dir = scratch("tq-bench-settings");
    auto store = platform::openSqliteSettingsStore(dir);
    std::string list = "{\"Items\":[";
    for (int i = 0; i < 300; ++i) list += std::to_string(i) + (i < 299 ? "," : "");
    list += "]}";
    int n = 0;
    for (auto _ : state) {
        for (int k = 0; k < 7; ++k) store->setString("DBList" + std::to_string(k), list);
        for (int k = 0; k < 4; ++k) store->setInt("DBCount" + std::to_string(k), ++n);
        store->commit();
    }
    store.reset();
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SettingsSaveAndCommit)->Unit(benchmark::kMicrosecond);

// A label refresh reads its key every language change; the lookup must stay cheap.
void BM_LocalizationGet(benchmark::State& state) {
    auto dir = scratch("tq-bench-loc");
    {
        std::ofstream out(dir / "English.json");
        out << "{";
        for (int i = 0; i < 500; ++i) out << (i ? "," : "") << "\"KEY_" << i << "\":\"Text number " << i << "\"";
        out << "}";
    }
    platform::Localization loc(dir);
    loc.setLanguage("English");
    for (auto _ : state) benchmark::DoNotOptimize(loc.get("KEY_250"));
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_LocalizationGet);

// poll() runs every frame; with nothing finished it must cost next to nothing.
void BM_HttpIdlePoll(benchmark::State& state) {
    auto client = platform::makeCurlHttpClient();
    for (auto _ : state) client->poll();
}
BENCHMARK(BM_HttpIdlePoll);

}  // namespace
