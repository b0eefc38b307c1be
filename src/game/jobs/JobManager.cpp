#include "game/jobs/JobManager.h"

#include "game/common/SceneInstance.h"

namespace game {

platform::Ref<JobManager> JobManager::_instance;

// Not marked to survive: the manager belongs to the scene it was found or made in.
JobManager* JobManager::instance() { return findOrCreate(_instance, "JobManager"); }

void JobManager::onApplicationQuit() { _instance.reset(); }

}  // namespace game
