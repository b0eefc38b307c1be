// @file What the engine shows of the game: names, version, window title, web user agent, background.
#pragma once

#include "platform/core/Engine.h"

namespace game {

platform::AppIdentity gameIdentity();

}  // namespace game
