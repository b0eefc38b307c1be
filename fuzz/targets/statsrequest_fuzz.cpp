// The statistics service reading the bodies of the two form posts from arbitrary bytes.
#include <cstdint>
#include <string>
#include <string_view>

#include <fuzzer/FuzzedDataProvider.h>

#include "FuzzSupport.h"
#include "platform/services/Http.h"
#include "stats/Forms.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzing::silenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    stats::FormLimits limits;
    limits.titleCount = in.ConsumeIntegralInRange<int>(0, 200);
    limits.maxNameChars = in.ConsumeIntegralInRange<std::size_t>(1, 150);
    limits.maxDescriptionChars = in.ConsumeIntegralInRange<std::size_t>(1, 1000);
    const bool asGameSendsIt = in.ConsumeBool();
    std::string body;
    if (asGameSendsIt) {
        // Fields as the game encodes them must come back as they were.
        platform::FormFields sent;
        const auto n = in.ConsumeIntegralInRange<std::size_t>(1, 4);
        for (std::size_t i = 0; i < n; ++i) {
            std::string name = in.ConsumeRandomLengthString(16);
            if (name.empty()) name = "f";
            sent.emplace_back(std::move(name), in.ConsumeRandomLengthString(64));
        }
        body = platform::encodeForm(sent);
        stats::FormFields got;
        FUZZ_CHECK(stats::parseUrlEncoded(body, got).empty());
        FUZZ_CHECK(got.size() == sent.size());
        for (std::size_t i = 0; i < got.size(); ++i) FUZZ_CHECK(got[i] == sent[i]);
    } else {
        body = in.ConsumeRemainingBytesAsString();
        stats::FormFields got;
        (void)stats::parseUrlEncoded(body, got);
    }

    stats::AnswerReport answer{-7, -7};
    if (stats::readAnswer(body, limits, answer).empty()) {
        FUZZ_CHECK(answer.id >= 0 && answer.id < limits.titleCount);
        FUZZ_CHECK(answer.tries >= 1);
    }
    stats::Suggestion suggestion;
    if (stats::readSuggestion(body, limits, suggestion).empty()) {
        FUZZ_CHECK(!suggestion.name.empty() && !suggestion.description.empty());
        FUZZ_CHECK(suggestion.name.size() <= 4 * limits.maxNameChars);
        FUZZ_CHECK(suggestion.titleType >= 0 && suggestion.titleType <= 3);
    }
    (void)stats::isFormContentType(body);
    return 0;
}
