#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <SDL.h>
#include <SDL_mixer.h>
#include <nlohmann/json.hpp>

#include "platform/audio/Audio.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/MixerLibrary.h"
#include "platform/core/Engine.h"
#include "services_support.h"

using platform::AudioDevice;
using platform::AudioSource;
using tqtest::LogRecorder;
using tqtest::TempDir;

namespace {

// A mono 16-bit PCM WAV of the given length: a plain sine, enough for the decoder.
std::string makeWav(int rate, float seconds) {
    auto frames = static_cast<std::uint32_t>(static_cast<float>(rate) * seconds);
    std::uint32_t dataBytes = frames * 2;
    std::string w;
    auto u32 = [&](std::uint32_t v) { for (int i = 0; i < 4; ++i) w += static_cast<char>((v >> (8 * i)) & 0xFF); };
    auto u16 = [&](std::uint16_t v) { w += static_cast<char>(v & 0xFF); w += static_cast<char>(v >> 8); };
    w += "RIFF"; u32(36 + dataBytes); w += "WAVEfmt "; u32(16);
    u16(1); u16(1); u32(static_cast<std::uint32_t>(rate)); u32(static_cast<std::uint32_t>(rate) * 2); u16(2); u16(16);
    w += "data"; u32(dataBytes);
    for (std::uint32_t i = 0; i < frames; ++i)
        u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(8000 * std::sin(i * 0.05))));
    return w;
}

class AudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        assets.write("sfx/click.wav", makeWav(22050, 0.5f));
        assets.write("sfx/broken.wav", "RIFF nonsense");
    }
    // A run on these assets whose sound goes to the device made (empty: the silent recorder).
    AudioDevice& start(std::function<std::unique_ptr<AudioDevice>()> makeAudio = {}) {
        auto opts = platform::EngineOptions::logicOnly();
        opts.assetsDir = assets.path();
        opts.dataDir = assets.path();
        opts.makeAudio = std::move(makeAudio);
        engine.emplace(opts);
        return engine->audio();
    }
    TempDir assets;
    std::optional<platform::Engine> engine;
};

}  // namespace

TEST_F(AudioTest, SilentDeviceRecordsWhatSourcesPlay) {
    AudioDevice* device = &start();
    auto clip = platform::loadClip("sfx/click.wav");
    ASSERT_TRUE(clip->data);
    EXPECT_NEAR(clip->seconds, 0.5f, 0.01f);

    auto efx = std::make_shared<AudioSource>();
    efx->clip = clip;
    efx->pitch = 1.03f;
    efx->play();
    efx->mute = true;
    efx->pitch = 0.97f;
    efx->play();
    auto music = std::make_shared<AudioSource>();
    music->clip = clip;
    music->loop = true;
    music->play();

    const auto& p = device->played();
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[0].path, "sfx/click.wav");
    EXPECT_FLOAT_EQ(p[0].pitch, 1.03f);
    EXPECT_FLOAT_EQ(p[0].volume, 1.0f);
    EXPECT_FLOAT_EQ(p[1].pitch, 0.97f);
    EXPECT_FLOAT_EQ(p[1].volume, 0.0f);  // muted sources still play, unheard
    EXPECT_FALSE(p[1].music);
    EXPECT_TRUE(p[2].music);
    device->clearPlayed();
    EXPECT_TRUE(device->played().empty());
}

TEST_F(AudioTest, BadFilesLogAndPlayNothing) {
    AudioDevice* device = &start();
    for (const char* path : {"sfx/missing.wav", "sfx/broken.wav", "sfx/missing.ogg"}) {
        LogRecorder log;
        auto clip = platform::loadClip(path);
        EXPECT_TRUE(log.errorContains("cannot load")) << path;
        EXPECT_FALSE(clip->data) << path;
        EXPECT_EQ(clip->path, path);
        auto src = std::make_shared<AudioSource>();
        src->clip = clip;
        src->play();
    }
    auto empty = std::make_shared<AudioSource>();  // no clip at all
    empty->play();
    EXPECT_TRUE(device->played().empty());
}

TEST_F(AudioTest, SourceWithoutDeviceDoesNothing) {
    start();
    auto src = std::make_shared<AudioSource>();
    src->clip = platform::loadClip("sfx/click.wav");
    engine.reset();  // the run is over: no device to play on
    ASSERT_EQ(AudioDevice::current(), nullptr);
    src->play();
    src->update();
    src->stop();
}

TEST_F(AudioTest, MixerDeviceDecodesAndPlaysAtAnyPitch) {
    // The tests run with SDL's dummy audio driver, so the mixer must open rather than fall back
    // to the silent device.
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    LogRecorder log;
    AudioDevice* device = &start(platform::makeMixerAudioDevice);
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    if (driver && std::string(driver) == "dummy") {
        EXPECT_FALSE(log.errorContains("no sound device"));
    }
    EXPECT_EQ(AudioDevice::current(), device);
    auto clip = platform::loadClip("sfx/click.wav");
    ASSERT_TRUE(clip->data);
    EXPECT_NEAR(clip->seconds, 0.5f, 0.02f);  // still half a second after conversion to the device format
    auto src = std::make_shared<AudioSource>();
    src->clip = clip;
    for (float pitch : {1.0f, 0.95f, 1.05f, 1.0499f, 0.5f, 2.0f, 0.0f, -1.0f}) {
        src->pitch = pitch;
        src->play();
    }
    // Many distinct pitches: the pitched copies stay bounded and earlier ones are released safely.
    for (int i = 0; i < 40; ++i) device->play(*clip, 0.6f + 0.02f * static_cast<float>(i), 1.0f);
    src->mute = true;
    src->update();
    device->setMasterMute(true);
    EXPECT_TRUE(device->masterMute());
    src->stop();
    EXPECT_EQ(device->played().size(), 48u);
    clip.reset();
    src->clip.reset();  // clip data released while the device is still open
}

TEST_F(AudioTest, MixerDeviceStreamsMusicAtTheSourcesVolumeAndMute) {
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);  // a mixer without a sound card
    AudioDevice* device = &start(platform::makeMixerAudioDevice);
    if (!Mix_QuerySpec(nullptr, nullptr, nullptr)) GTEST_SKIP() << "no mixer: " << SDL_GetError();
    assets.write("music/loop.wav", makeWav(22050, 1.0f));
    auto clip = platform::loadMusic("music/loop.wav");
    ASSERT_TRUE(clip->data);
    EXPECT_NEAR(clip->seconds, 1.0f, 0.02f);
    auto music = std::make_shared<AudioSource>();
    music->clip = clip;
    music->loop = true;
    music->volume = 0.5f;
    music->play();
    EXPECT_TRUE(Mix_PlayingMusic());
    EXPECT_FALSE(Mix_Playing(0)) << "music is streamed, not played from a decoded channel";
    EXPECT_EQ(Mix_VolumeMusic(-1), 64);
    // The master mute silences the stream too, whatever the source's volume does meanwhile.
    device->setMasterMute(true);
    EXPECT_EQ(Mix_VolumeMusic(-1), 0);
    music->volume = 0.25f;
    music->update();
    EXPECT_EQ(Mix_VolumeMusic(-1), 0);
    device->setMasterMute(false);
    EXPECT_EQ(Mix_VolumeMusic(-1), 32);
    music->stop();
    EXPECT_FALSE(Mix_PlayingMusic());

    LogRecorder log;
    auto broken = platform::loadMusic("sfx/broken.wav");
    EXPECT_TRUE(log.errorContains("cannot load"));
    EXPECT_FALSE(broken->data);
}

TEST(AudioSourceDump, ReportsClipMuteAndPitch) {
    auto src = std::make_shared<AudioSource>();
    EXPECT_STREQ(src->typeName(), "AudioSource");
    nlohmann::json out;
    src->dump(out);
    EXPECT_TRUE(out["clip"].is_null());
    src->clip = std::make_shared<platform::AudioClip>(platform::AudioClip{"music/theme.ogg", nullptr, 0});
    src->mute = true;
    src->pitch = 1.25f;
    src->dump(out);
    EXPECT_EQ(out["clip"], "music/theme.ogg");
    EXPECT_EQ(out["mute"], true);
    EXPECT_FLOAT_EQ(out["pitch"].get<float>(), 1.25f);
}

namespace {

// The desktop game opens SDL_mixer at run time: a missing or foreign library is one error line
// and no table (the game then plays silently), never a crash on a null function.
TEST(MixerLibrary, AMissingOrForeignLibraryIsLoggedAndGivesNoTable) {
    struct Case {
        const char* library;
        const char* logged;
    };
    for (const Case& c : {Case{"libtq-no-such-mixer.so.0", "cannot load libtq-no-such-mixer.so.0"},
                          Case{"libSDL2-2.0.so.0", "libSDL2-2.0.so.0 has no Mix_OpenAudio"}}) {
        LogRecorder log;
        EXPECT_EQ(platform::openMixerFile(c.library), nullptr) << c.library;
        EXPECT_TRUE(log.errorContains(c.logged)) << c.library;
    }
}

}  // namespace
