#include "game/common/Identity.h"

namespace game {

platform::AppIdentity gameIdentity() {
    platform::AppIdentity id;
    id.organisation = "TitleQuiz";
    id.name = "TitleQuiz";
    id.windowTitle = "Title Quiz";
    id.version = TQ_VERSION;
    id.userAgent = "TitleQuiz/" + id.version;
    id.logFile = "titlequiz.log";
    id.lockFile = "titlequiz.lock";
    id.background = platform::Color::hex(0x1B1530FF);  // the palette's background (docs/art.md)
    return id;
}

}  // namespace game
