// Localized formats: arbitrary format texts filled with arbitrary arguments never throw.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "FuzzSupport.h"
#include "platform/services/Localization.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzing::silenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    std::vector<std::string> args(in.ConsumeIntegralInRange<std::size_t>(0, 4));
    for (auto& a : args) a = in.ConsumeRandomLengthString(64);
    const std::string format = in.ConsumeRemainingBytesAsString();
    // Throwing here would leave the frame; the function's promise is a text back, always.
    std::string out;
    try {
        out = platform::formatLocalized(format, args);
    } catch (...) {
        FUZZ_CHECK(!"formatLocalized threw");
    }
    // No field may make the text balloon: at most every field filled with the longest argument
    // padded to the widest width allowed.
    std::size_t longest = 0;
    for (const auto& a : args) longest = std::max(longest, a.size());
    FUZZ_CHECK(out.size() <= format.size() * (std::max<std::size_t>(longest, 1000) + 1));
    // Without a brace there is nothing to fill: the text comes back as it was.
    if (format.find_first_of("{}") == std::string::npos) FUZZ_CHECK(out == format);
    return 0;
}
