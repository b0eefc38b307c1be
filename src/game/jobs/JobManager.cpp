#include "game/jobs/JobManager.h"

#include "platform/core/Engine.h"

namespace game {

platform::Ref<JobManager> JobManager::_instance;

JobManager* JobManager::instance() {
    if (auto* live = _instance.get()) return live;
    if (!platform::Engine::exists()) return nullptr;
    // Not marked to survive: the manager belongs to the scene it was found or made in.
    _instance = platform::Engine::current().scenes().findObjectOfType<JobManager>();
    if (auto* found = _instance.get()) return found;
    _instance = platform::GameObject::createWith<JobManager>("JobManager");
    return _instance.get();
}

void JobManager::onApplicationQuit() { _instance.reset(); }

}  // namespace game
