// @file A component that plays one clip at a time, with pitch, volume and mute.
#pragma once

#include <memory>

#include "platform/audio/Audio.h"
#include "platform/core/Component.h"

namespace platform {

class AudioSource : public platform::Component {
public:
    AudioSource();

    std::shared_ptr<AudioClip> clip;
    float pitch = 1;
    bool mute = false;
    float volume = 1;
    bool loop = false;  // looping sources play as the music

    // Starts the clip on AudioDevice::current(), cutting off what this source played before.
    void play();
    void stop();

    // Mute and volume changes reach a sound that is already playing.
    void update() override;
    void onDestroy() override;

    const char* typeName() const override { return "AudioSource"; }
    void dump(nlohmann::json& out) const override;

private:
    float effectiveVolume() const { return mute ? 0.0f : volume; }
    int voice_;
    bool playingMusic_ = false;
    float appliedVolume_ = -1;
};

}  // namespace platform
