#include "game/effects/SoundController.h"

#include "game/content/PreferencesManager.h"
#include "game/common/SceneInstance.h"
#include "platform/services/Log.h"
#include "platform/services/Random.h"

namespace game {

platform::Ref<SoundController> SoundController::Instance;

void SoundController::awake() { claimSingleton(Instance, this); }

void SoundController::onDestroy() {
    if (Instance.get() == this) Instance.reset();
}

void SoundController::start() {
    auto* prefs = PreferencesManager::Instance();
    const bool sound = prefs ? prefs->SOUND : true;
    if (auto* m = musicSource.get()) m->mute = !sound;
    if (auto* e = efxSource.get()) e->mute = !sound;
}

void SoundController::PlaySingle(const std::shared_ptr<platform::AudioClip>& clip) {
    auto* source = efxSource.get();
    if (!source) return;
    source->clip = clip;
    source->pitch = platform::Random::range(lowPitchRange, highPitchRange);
    source->play();
}

void SoundController::RandomizeSfx(const std::vector<std::shared_ptr<platform::AudioClip>>& clips) {
    auto* source = efxSource.get();
    if (!source) return;
    if (clips.empty()) {
        if (!emptyListLogged_) {
            emptyListLogged_ = true;
            platform::log::error("A sound effect was asked for from an empty clip list; nothing played");
        }
        return;
    }
    source->pitch = platform::Random::range(lowPitchRange, highPitchRange);
    source->clip = clips[static_cast<std::size_t>(platform::Random::range(0, static_cast<int>(clips.size()) - 1))];
    source->play();
}

}  // namespace game
