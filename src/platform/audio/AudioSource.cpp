#include "platform/audio/AudioSource.h"

#include <atomic>

#include <nlohmann/json.hpp>

namespace platform {

namespace {
std::atomic<int> g_nextVoice{1};
}

AudioSource::AudioSource() : voice_(g_nextVoice++) {}

void AudioSource::play() {
    AudioDevice* device = AudioDevice::current();
    if (!device || !clip) return;
    float v = effectiveVolume();
    if (loop) {
        device->setMusicVolume(v);
        device->playMusic(*clip, true);
        playingMusic_ = true;
    } else {
        device->playOn(voice_, *clip, pitch, v);
        playingMusic_ = false;
    }
    appliedVolume_ = v;
}

void AudioSource::stop() {
    AudioDevice* device = AudioDevice::current();
    if (!device || appliedVolume_ < 0) return;
    if (playingMusic_) device->stopMusic();
    else device->stopVoice(voice_);
    appliedVolume_ = -1;
    playingMusic_ = false;
}

void AudioSource::update() {
    AudioDevice* device = AudioDevice::current();
    if (!device || appliedVolume_ < 0) return;
    float v = effectiveVolume();
    if (v == appliedVolume_) return;
    if (playingMusic_) device->setMusicVolume(v);
    else device->setVoiceVolume(voice_, v);
    appliedVolume_ = v;
}

void AudioSource::onDestroy() {
    if (playingMusic_) stop();
}

void AudioSource::dump(nlohmann::json& out) const {
    out["clip"] = clip ? nlohmann::json(clip->path) : nlohmann::json(nullptr);
    out["mute"] = mute;
    out["pitch"] = pitch;
}

}  // namespace platform
