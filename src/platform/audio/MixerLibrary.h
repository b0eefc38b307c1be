// @file SDL_mixer reached through a table of its functions. On the desktop the game binary does not
// link it: its chain of codec libraries (FluidSynth with GLib and JACK, FLAC, MP3, Opus, ...) costs
// more to map and link than anything else before the first frame, so it is opened at run time, on
// a thread of its own while the window comes up. The web build links it and fills the table at once.
#pragma once

#include <SDL_mixer.h>

namespace platform {

struct MixerApi {
    decltype(&Mix_OpenAudio) OpenAudio;
    decltype(&Mix_QuerySpec) QuerySpec;
    decltype(&Mix_CloseAudio) CloseAudio;
    decltype(&Mix_AllocateChannels) AllocateChannels;
    decltype(&Mix_ReserveChannels) ReserveChannels;
    decltype(&Mix_LoadWAV_RW) LoadWAV_RW;
    decltype(&Mix_LoadMUS) LoadMUS;
    decltype(&Mix_FreeChunk) FreeChunk;
    decltype(&Mix_FreeMusic) FreeMusic;
    decltype(&Mix_MusicDuration) MusicDuration;
    decltype(&Mix_PlayChannelTimed) PlayChannelTimed;
    decltype(&Mix_PlayMusic) PlayMusic;
    decltype(&Mix_HaltChannel) HaltChannel;
    decltype(&Mix_HaltMusic) HaltMusic;
    decltype(&Mix_Playing) Playing;
    decltype(&Mix_Volume) Volume;
    decltype(&Mix_VolumeMusic) VolumeMusic;
    decltype(&Mix_MasterVolume) MasterVolume;
};

// Starts opening the library in the background (any thread; later calls do nothing).
void preloadMixer();
// The table, once the library is open (waits for a load under way). Null, with one error line in
// the log, when it is missing or lacks a function: the game then plays silently. Never closed.
const MixerApi* openMixer();
// The same from a named library file instead of the usual one (once per name), for a check of a
// missing or foreign one. The web build has nothing to open and gives the linked table.
const MixerApi* openMixerFile(const char* library);

}  // namespace platform
