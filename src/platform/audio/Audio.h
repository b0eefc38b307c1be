// @file Sound clips and the device that plays them (SDL_mixer, or silent for tests and headless runs).
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace platform {

// data is made by loadClip and only read by the audio layer; empty for a clip that failed to load.
// Hand-made clips in tests may put any non-null pointer there, for the silent device only.
struct AudioClip {
    std::string path;
    std::shared_ptr<void> data;
    float seconds = 0;
};

// Relative to Application::assetsDir(). A bad file is logged and gives a clip without data.
std::shared_ptr<AudioClip> loadClip(const std::string& assetPath);
// The same for music, which only a looping source plays: the file is streamed as it plays rather
// than decoded whole when loaded (half a minute of music is megabytes of samples, and the wait
// would come before the first frame).
std::shared_ptr<AudioClip> loadMusic(const std::string& assetPath);

class AudioDevice {
public:
    virtual ~AudioDevice() = default;

    // Plays an effect on any free channel; a clip without data plays nothing.
    virtual void play(const AudioClip& clip, float pitch, float volume);
    // Like play(), but on the given voice: whatever that voice still plays is cut off (one voice per source).
    virtual void playOn(int voice, const AudioClip& clip, float pitch, float volume);
    virtual void setVoiceVolume(int /*voice*/, float /*volume*/) {}
    virtual void stopVoice(int /*voice*/) {}
    virtual void playMusic(const AudioClip& clip, bool loop);
    virtual void stopMusic() {}
    virtual void setMusicVolume(float /*volume*/) {}
    virtual void setMasterMute(bool mute) { masterMute_ = mute; }
    bool masterMute() const { return masterMute_; }

    struct Played {
        std::string path;
        float pitch = 1;
        float volume = 1;
        bool music = false;
    };
    const std::vector<Played>& played() const { return played_; }
    void clearPlayed() { played_.clear(); }

    // The running engine's device; none when no engine runs.
    static AudioDevice* current();

protected:
    void record(const AudioClip& clip, float pitch, float volume, bool music) {
        played_.push_back(Played{clip.path, pitch, volume, music});
    }

private:
    std::vector<Played> played_;
    bool masterMute_ = false;
};

// Opens the sound card; if that fails, logs and returns the silent device.
std::unique_ptr<AudioDevice> makeMixerAudioDevice();
// No sound card: only records what was played.
std::unique_ptr<AudioDevice> makeSilentAudioDevice();

}  // namespace platform
