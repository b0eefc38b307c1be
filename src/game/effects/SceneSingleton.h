// @file Start-up of the scene-spanning singletons: the first instance stays for the whole run,
// a later copy in another scene removes itself.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Engine.h"

namespace game {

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
