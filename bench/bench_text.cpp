// Label text: laying out a long coloured description, and the typewriter's colour-only rewrites.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/text/Font.h"
#include "platform/text/TextBlock.h"

namespace {

const platform::LayoutParams kBox{900, true, platform::TextAlign::Left, 1};

// About 1,000 characters in 20 coloured fragments; `hiddenFrom` hides the tail like a typewriter step.
std::string description(std::size_t hiddenFrom) {
    static const char* words[] = {"fox", "river", "lantern", "crow", "Лиса", "мост", "quiet", "ember", "тень", "hill"};
    std::string plain;
    std::vector<std::pair<std::size_t, std::size_t>> coloured;  // byte ranges
    for (int w = 0; plain.size() < 1000; ++w) {
        const std::size_t start = plain.size();
        plain += words[w % 10];
        if (w % 8 == 3 && coloured.size() < 20) coloured.emplace_back(start, plain.size());
        plain += ' ';
    }
    std::string out;
    std::size_t next = 0;
    bool open = false;
    for (std::size_t i = 0; i < plain.size(); ++i) {
        // Never split a Cyrillic letter's bytes.
        if (i == hiddenFrom && (static_cast<unsigned char>(plain[i]) & 0xC0) == 0x80) ++hiddenFrom;
        if (i == hiddenFrom) {
            if (open) out += "</color>";
            open = false;
            out += "<#00000000>";
        }
        if (next < coloured.size() && coloured[next].first == i && i < hiddenFrom) {
            out += "<#FF8000FF>";
            open = true;
        }
        out += plain[i];
        if (next < coloured.size() && coloured[next].second == i + 1) {
            if (open) out += "</color>";
            open = false;
            ++next;
        }
    }
    if (hiddenFrom < plain.size()) out += "</color>";
    return out;
}

const platform::Font& font() {
    static const platform::Font* f = platform::Font::get(false, 40);
    if (!f) std::abort();
    return *f;
}

void BM_LayoutNewText(benchmark::State& state) {
    const std::string text = description(std::string::npos);
    const auto& f = font();
    for (auto _ : state) {
        platform::TextBlock block;
        block.setText(text);
        benchmark::DoNotOptimize(block.layout(f, kBox, platform::Color{}).height());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LayoutNewText);

void BM_TypewriterStepRecolourOnly(benchmark::State& state) {
    std::vector<std::string> steps;
    for (std::size_t i = 0; i < 1000; i += 37) steps.push_back(description(i));
    const auto& f = font();
    platform::TextBlock block;
    block.setText(steps[0]);
    block.layout(f, kBox, platform::Color{});
    std::size_t k = 0;
    for (auto _ : state) {
        block.setText(steps[++k % steps.size()]);
        benchmark::DoNotOptimize(block.layout(f, kBox, platform::Color{}).height());
    }
    if (block.layoutsBuilt() != 1) state.SkipWithError("colour-only change laid the text out again");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TypewriterStepRecolourOnly);

}  // namespace
