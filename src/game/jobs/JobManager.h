// @file The invisible scene object that hosts the drivers of every job of its scene.
#pragma once

#include "platform/core/Component.h"

namespace game {

class JobManager : public platform::Component {
public:
    // The scene's manager, found or created on demand; nullptr only when no engine runs.
    static JobManager* instance();

    void onApplicationQuit() override;
    const char* typeName() const override { return "JobManager"; }

private:
    static platform::Ref<JobManager> _instance;
};

}  // namespace game
