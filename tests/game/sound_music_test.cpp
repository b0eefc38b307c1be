// The music: started by the splash scene, looping, one track for the whole run, and muted with
// the effects when sound is off.
#include <gtest/gtest.h>

#include <memory>

#include "game/effects/GameSounds.h"
#include "game/effects/SoundController.h"
#include "game/scenes/SplashSceneBuilder.h"
#include "platform/audio/Audio.h"
#include "platform/core/Engine.h"
#include "platform/core/Scene.h"
#include "platform/services/SettingsStore.h"

using namespace game;

namespace {

// The silent device's record, plus what reaches the music channel's volume and loop flag.
struct MusicRecorder : platform::AudioDevice {
    std::vector<float> musicVolumes;
    bool looped = false;
    void playMusic(const platform::AudioClip& clip, bool loop) override {
        AudioDevice::playMusic(clip, loop);
        looped = loop;
    }
    void setMusicVolume(float v) override { musicVolumes.push_back(v); }
    std::size_t musicStarts() const {
        std::size_t n = 0;
        for (const auto& p : played()) n += p.music ? 1 : 0;
        return n;
    }
};

struct MusicTest : ::testing::Test {
    static platform::EngineOptions withRecorder() {
        auto opts = platform::EngineOptions::logicOnly();
        opts.makeAudio = [] { return std::make_unique<MusicRecorder>(); };
        return opts;
    }
    platform::Engine engine{withRecorder()};
    MusicRecorder& device = static_cast<MusicRecorder&>(engine.audio());

    void SetUp() override {
        engine.scenes().registerScene("Splash", buildSplashScene);
        engine.scenes().registerScene("Menu", [](platform::Scene&) {});
    }
    void launch(bool sound) {
        engine.settings().setInt("SOUND", sound ? 1 : 0);
        engine.settings().setInt("PREFERENCES_STATUS", 1);
        engine.scenes().loadScene(0);
        engine.frame();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.frame();
    }
    platform::AudioSource& music() { return *SoundController::Instance->musicSource.get(); }
};

TEST_F(MusicTest, LoopsFromTheFirstFrameAndPlaysOnThroughSceneChanges) {
    launch(true);
    ASSERT_TRUE(SoundController::Instance);
    EXPECT_GE(SoundController::Instance->TypingSounds.size(), 3u);
    ASSERT_EQ(device.musicStarts(), 1u);
    EXPECT_EQ(device.played().back().path, GameSounds::musicPath());
    EXPECT_TRUE(device.looped);
    ASSERT_FALSE(device.musicVolumes.empty());
    EXPECT_GT(device.musicVolumes.back(), 0.0f);

    engine.scenes().loadScene(1);
    frames(3);
    engine.scenes().loadScene(0);  // the splash again: its sound controller copy removes itself
    frames(3);
    EXPECT_EQ(device.musicStarts(), 1u) << "the track is never restarted";
    EXPECT_GT(device.musicVolumes.back(), 0.0f);
}

TEST_F(MusicTest, SoundOffMutesTheMusicAndTheSwitchBringsItBackAtOnce) {
    launch(false);
    ASSERT_EQ(device.musicStarts(), 1u) << "muted music still runs, so unmuting needs no restart";
    ASSERT_FALSE(device.musicVolumes.empty());
    for (float v : device.musicVolumes) EXPECT_EQ(v, 0.0f) << "not one frame at full volume";
    EXPECT_TRUE(SoundController::Instance->efxSource->mute);

    // What the settings switch does to the two sources.
    music().mute = false;
    frames(1);
    EXPECT_GT(device.musicVolumes.back(), 0.0f);
    music().mute = true;
    frames(1);
    EXPECT_EQ(device.musicVolumes.back(), 0.0f);
    EXPECT_EQ(device.musicStarts(), 1u);
}

}  // namespace
