#include "game/common/Identity.h"

#include "platform/services/Application.h"

namespace game {

platform::AppIdentity gameIdentity() {
    platform::AppIdentity id;
    id.organisation = "TitleQuiz";
    id.name = "TitleQuiz";
    id.windowTitle = "Title Quiz";
    id.userAgent = "TitleQuiz/" + platform::Application::version();
    id.logFile = "titlequiz.log";
    id.installName = "titlequiz";  // share/titlequiz/ in an installed copy
    id.background = platform::Color::hex(0x1B1530FF);  // the palette's background (docs/art.md)
    return id;
}

}  // namespace game
