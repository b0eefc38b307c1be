#include "platform/audio/MixerLibrary.h"

#include <dlfcn.h>

#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/services/Log.h"

namespace platform {

namespace {

constexpr const char* kLibrary = "libSDL2_mixer-2.0.so.0";

template <class Fn>
void resolve(void* handle, const char* name, Fn& out, std::string& missing) {
    out = reinterpret_cast<Fn>(dlsym(handle, name));
    if (!out && missing.empty()) missing = name;
}

// The loader's work only: no SDL call is made here, so it may run beside SDL's own start.
bool load(const char* library, MixerApi& api) {
    void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        log::errorf("Audio: cannot load {} ({}); playing silently", library, why ? why : "unknown reason");
        return false;
    }
    std::string missing;
    resolve(handle, "Mix_OpenAudio", api.OpenAudio, missing);
    resolve(handle, "Mix_QuerySpec", api.QuerySpec, missing);
    resolve(handle, "Mix_CloseAudio", api.CloseAudio, missing);
    resolve(handle, "Mix_AllocateChannels", api.AllocateChannels, missing);
    resolve(handle, "Mix_ReserveChannels", api.ReserveChannels, missing);
    resolve(handle, "Mix_LoadWAV_RW", api.LoadWAV_RW, missing);
    resolve(handle, "Mix_LoadMUS", api.LoadMUS, missing);
    resolve(handle, "Mix_FreeChunk", api.FreeChunk, missing);
    resolve(handle, "Mix_FreeMusic", api.FreeMusic, missing);
    resolve(handle, "Mix_MusicDuration", api.MusicDuration, missing);
    resolve(handle, "Mix_PlayChannelTimed", api.PlayChannelTimed, missing);
    resolve(handle, "Mix_PlayMusic", api.PlayMusic, missing);
    resolve(handle, "Mix_HaltChannel", api.HaltChannel, missing);
    resolve(handle, "Mix_HaltMusic", api.HaltMusic, missing);
    resolve(handle, "Mix_Playing", api.Playing, missing);
    resolve(handle, "Mix_Volume", api.Volume, missing);
    resolve(handle, "Mix_VolumeMusic", api.VolumeMusic, missing);
    resolve(handle, "Mix_MasterVolume", api.MasterVolume, missing);
    if (!missing.empty()) {
        log::errorf("Audio: {} has no {} (not SDL_mixer 2.6 or later?); playing silently", library, missing);
        return false;
    }
    return true;
}

std::mutex g_mutex;
std::shared_future<const MixerApi*> g_loaded;

std::shared_future<const MixerApi*> loading() {
    std::lock_guard lock(g_mutex);
    if (!g_loaded.valid())
        g_loaded = std::async(std::launch::async, []() -> const MixerApi* {
                       // Static, like the library: sounds freed at exit still call it.
                       static MixerApi table{};
                       return load(kLibrary, table) ? &table : nullptr;
                   }).share();
    return g_loaded;
}

}  // namespace

void preloadMixer() { loading(); }

const MixerApi* openMixer() { return loading().get(); }

const MixerApi* openMixerFile(const char* library) {
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<MixerApi>> opened;
    std::lock_guard lock(mutex);
    auto it = opened.find(library);
    if (it == opened.end()) {
        auto api = std::make_unique<MixerApi>();
        it = opened.emplace(library, load(library, *api) ? std::move(api) : nullptr).first;
    }
    return it->second.get();
}

}  // namespace platform
