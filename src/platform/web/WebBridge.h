// @file What the web backend's C++ and the page (web/site/boot.js) say to each other.
#pragma once

namespace platform {
class Engine;
}

namespace platform::web {

// The work of the last frame, for the page's frame-time measure.
void frameDone(double milliseconds);
// A quit while a page script runs ends the script (true); otherwise it is the player's (false).
bool scriptQuit(int status);
// As close to closing as a page gets: back to the page before, when there is one.
void leavePage();
// After each frame: the on-screen keyboard follows the focused field, the store is written back.
void afterFrame(Engine& engine);
// A script from the page is for tests only: true when the page comes from this machine.
bool servedFromLoopback();

}  // namespace platform::web
