// Colour tags scanned and the plain text laid out, on arbitrary bytes and box settings.
#include <cmath>
#include <cstdint>
#include <string_view>

#include <fuzzer/FuzzedDataProvider.h>

#include "FuzzSupport.h"
#include "platform/text/Font.h"
#include "platform/text/RichText.h"
#include "platform/text/TextBlock.h"
#include "platform/text/TextLayout.h"
#include "platform/text/Utf8.h"

namespace {

// Kerning that depends on the pair, so rewrapping after a break has something to recompute.
struct StepFont : platform::FontMetrics {
    float advance(char32_t cp) const override { return static_cast<float>(cp % 7) * 3.0f; }
    float kerning(char32_t a, char32_t b) const override { return (a ^ b) % 3 == 0 ? -1.0f : 0.0f; }
    float lineHeight() const override { return 20; }
    float ascent() const override { return 16; }
};

void checkRuns(const platform::RichText& r) {
    FUZZ_CHECK(!r.runs.empty());
    FUZZ_CHECK(r.runs.front().start == 0);
    for (std::size_t i = 1; i < r.runs.size(); ++i) FUZZ_CHECK(r.runs[i - 1].start <= r.runs[i].start);
    FUZZ_CHECK(r.runs.back().start <= r.text.size());
}

void checkLayout(const platform::TextLayout& l, const std::u32string& text) {
    FUZZ_CHECK(l.glyphs().size() == text.size());
    std::size_t next = 0;
    for (const auto& line : l.lines()) {
        FUZZ_CHECK(line.begin == next);
        FUZZ_CHECK(line.begin <= line.end);
        FUZZ_CHECK(line.end <= text.size());
        next = line.end;
    }
    FUZZ_CHECK(next == text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto& g = l.glyphs()[i];
        FUZZ_CHECK(g.cp == text[i]);
        FUZZ_CHECK(std::isfinite(g.x) && std::isfinite(g.y));
    }
    FUZZ_CHECK(std::isfinite(l.width()) && std::isfinite(l.height()));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzing::silenceLog();
    platform::Font::setDirectory("/usr/share/fonts/truetype/dejavu");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    platform::LayoutParams params;
    // Widths from a sliver to far wider than any text, both box modes and every alignment.
    params.width = static_cast<float>(in.ConsumeIntegralInRange<int>(-10, 4000));
    params.wrap = in.ConsumeBool();
    params.align = static_cast<platform::TextAlign>(in.ConsumeIntegralInRange<int>(0, 2));
    params.lineSpacing = in.ConsumeFloatingPointInRange<float>(0.5f, 3.0f);
    const bool realFont = in.ConsumeBool();
    const std::string source = in.ConsumeRemainingBytesAsString();

    const auto rich = platform::parseRichText(std::string_view(source));
    checkRuns(rich);
    // The two entry points must agree, and the reused value must not keep anything of the last text.
    static platform::RichText reused;
    platform::parseRichText(platform::decodeUtf8(source), reused);
    FUZZ_CHECK(reused.text == rich.text);
    FUZZ_CHECK(reused.runs == rich.runs);

    std::vector<platform::Color> colors;
    platform::resolveColors(rich.runs, rich.text.size(), platform::Color{}, colors);
    FUZZ_CHECK(colors.size() == rich.text.size());

    static StepFont step;
    const platform::FontMetrics* font = &step;
    if (realFont) {
        if (auto* f = platform::Font::get(false, 18)) font = f;
    }
    platform::TextLayout layout(rich.text, *font, params);
    checkLayout(layout, rich.text);
    layout.recolor(rich.runs, platform::Color{});

    platform::TextBlock block;
    block.setText(source);
    FUZZ_CHECK(!block.setText(source));
    const auto& cached = block.layout(*font, params, platform::Color{});
    checkLayout(cached, rich.text);
    return 0;
}
