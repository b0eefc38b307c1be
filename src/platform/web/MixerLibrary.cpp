#include "platform/audio/MixerLibrary.h"

namespace platform {

// Linked into the module: nothing to open.
void preloadMixer() {}

const MixerApi* openMixer() {
    static const MixerApi api{Mix_OpenAudio,   Mix_QuerySpec,    Mix_CloseAudio,   Mix_AllocateChannels,
                              Mix_ReserveChannels, Mix_LoadWAV_RW, Mix_LoadMUS,    Mix_FreeChunk,
                              Mix_FreeMusic,   Mix_MusicDuration, Mix_PlayChannelTimed, Mix_PlayMusic,
                              Mix_HaltChannel, Mix_HaltMusic,    Mix_Playing,      Mix_Volume,
                              Mix_VolumeMusic, Mix_MasterVolume};
    return &api;
}

const MixerApi* openMixerFile(const char*) { return openMixer(); }

}  // namespace platform
