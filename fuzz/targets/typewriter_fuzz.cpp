// The description typewriter on arbitrary texts: typing, the hint and deletion, each one possibly
// cut short by the next. Whatever the text, the animation ends and deletion leaves nothing.
#include <cstdint>
#include <string>

#include <fuzzer/FuzzedDataProvider.h>

#include "FuzzSupport.h"
#include "game/text/TextDescriptionAnimator.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Label.h"

namespace {

platform::Label* g_label = nullptr;
game::TextDescriptionAnimator* g_typewriter = nullptr;

// Enough frames for the longest texts taken below at one character a frame, with a pause at
// every full stop of the hint; more than that is a hang.
constexpr int kFrameLimit = 40000;

void runUntilIdle() {
    int frames = 0;
    while (g_typewriter->IS_ANIMATING && frames < kFrameLimit) {
        fuzzing::engine().frame();
        ++frames;
    }
    FUZZ_CHECK(!g_typewriter->IS_ANIMATING);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    auto& e = fuzzing::engine();
    e.scenes().registerScene("Gameplay", [](platform::Scene&) {});
    e.scenes().loadScene("Gameplay");
    e.frame();
    auto* o = platform::GameObject::create("Description");
    g_label = o->addComponent<platform::Label>();
    g_typewriter = o->addComponent<game::TextDescriptionAnimator>();
    e.frame();  // start()
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    // 0 shows every text at once (freezing); otherwise one character a frame.
    g_typewriter->TextSpeed = in.ConsumeBool() ? 0.0f : 0.1f;
    g_typewriter->DotSpeed = in.ConsumeBool() ? 0.0f : 0.05f;
    const int steps = in.ConsumeIntegralInRange<int>(1, 12);
    for (int s = 0; s < steps && in.remaining_bytes() > 0; ++s) {
        switch (in.ConsumeIntegralInRange<int>(0, 3)) {
            case 0: {
                auto description = in.ConsumeRandomLengthString(200);
                auto hint = in.ConsumeRandomLengthString(100);
                g_typewriter->SetUp(description, hint);
                break;
            }
            case 1: g_typewriter->RunHint(); break;
            case 2: g_typewriter->RunDeletion(); break;
            default: {
                const int n = in.ConsumeIntegralInRange<int>(0, 40);
                for (int i = 0; i < n; ++i) fuzzing::engine().frame();
                break;
            }
        }
    }
    runUntilIdle();
    g_typewriter->RunDeletion();
    runUntilIdle();
    FUZZ_CHECK(g_label->text().empty());
    return 0;
}
