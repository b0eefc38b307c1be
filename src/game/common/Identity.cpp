#include "game/common/Identity.h"

#include "game/scenes/Palette.h"

namespace game {

platform::AppIdentity gameIdentity() {
    platform::AppIdentity id;
    id.organisation = "TitleQuiz";
    id.name = "TitleQuiz";
    id.windowTitle = "Title Quiz";
    id.version = TQ_VERSION;
    id.userAgent = "TitleQuiz/" + id.version;
    id.logFile = "titlequiz.log";
    id.installName = "titlequiz";  // share/titlequiz/ in an installed copy
    id.lockFile = "titlequiz.lock";
    id.background = palette::kBackground;
    return id;
}

}  // namespace game
