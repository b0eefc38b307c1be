// @file The double press of the back key, shared by the menu and the gameplay screen: a first press
// opens a window in which a second one leaves; the window closes by itself.
#pragma once

namespace game {

inline constexpr float kTapToReturnWindow = 3.0f;  // seconds

// One frame of the window opened by a first press: counts its timer up by dt until the window is
// over, then clears both.
inline void tickTapToReturn(bool& isTapToReturn, float& currentTimer, float dt) {
    if (!isTapToReturn) return;
    if (currentTimer >= kTapToReturnWindow) {
        currentTimer = 0;
        isTapToReturn = false;
    } else {
        currentTimer += dt;
    }
}

}  // namespace game
