// @file The one place that plays sound: a music source and a single effects source, effects at a
// slightly random pitch. Spans scenes: the first instance stays, later copies remove themselves.
#pragma once

#include <memory>
#include <vector>

#include "platform/audio/AudioSource.h"
#include "platform/core/Component.h"

namespace game {

class SoundController : public platform::Component {
public:
    platform::Ref<platform::AudioSource> musicSource;
    platform::Ref<platform::AudioSource> efxSource;
    float lowPitchRange = 0.95f;
    float highPitchRange = 1.05f;
    std::vector<std::shared_ptr<platform::AudioClip>> TypingSounds;

    static platform::Ref<SoundController> Instance;

    void PlaySingle(const std::shared_ptr<platform::AudioClip>& clip);
    // An empty list plays nothing.
    void RandomizeSfx(const std::vector<std::shared_ptr<platform::AudioClip>>& clips);
    void RandomTypingSound() { RandomizeSfx(TypingSounds); }

    void awake() override;
    void start() override;
    void onDestroy() override;
    const char* typeName() const override { return "SoundController"; }

private:
    bool emptyListLogged_ = false;
};

}  // namespace game
