// @file The two ways the game's controllers are reached, written once:
// - findOrCreate: the instance of the scene in which it is first asked for (`JobManager`,
//   `PreferencesManager`) or the scene-spanning one (`MouseEffectsController`);
// - claimSingleton: a scene-spanning singleton's start-up, where the first instance stays for the
//   whole run and a later copy in another scene removes itself.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/services/Log.h"

namespace game {

// The stored instance while it lives; else the first one among the loaded scenes, else a new object
// named `name` in the active scene (its awake() may store itself). nullptr only when no engine runs.
template <class T>
T* findOrCreate(platform::Ref<T>& instance, const char* name) {
    if (auto* live = instance.get()) return live;
    if (!platform::Engine::exists()) return nullptr;
    auto& scenes = platform::Engine::current().scenes();
    T* found = scenes.template findObjectOfType<T>();
    if (!found) {
        if (!scenes.activeScene()) {
            platform::log::errorf("{} asked for before any scene is loaded", name);
            return nullptr;
        }
        found = platform::GameObject::createWith<T>(name);
    }
    if (!instance) instance = found;
    return found;
}

// True when self became (or already is) the instance.
template <class T>
bool claimSingleton(platform::Ref<T>& instance, T* self) {
    if (!instance) {
        instance = self;
    } else if (instance.get() != self) {
        platform::GameObject::destroy(&self->gameObject());
        return false;
    }
    if (platform::Engine::exists()) platform::Engine::current().scenes().dontDestroyOnLoad(&self->gameObject());
    return true;
}

}  // namespace game
