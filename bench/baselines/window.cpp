// The least a start-up can be on this stack: open the game's window and renderer (or, headless, its
// software surface), present one frame, quit.
//   baseline_window [--headless]
#include <cstring>

#include "common.h"

int main(int argc, char** argv) {
    const bool headless = argc > 1 && std::strcmp(argv[1], "--headless") == 0;
    baseline::Screen screen;
    if (!screen.open(headless)) return 1;
    const double start = baseline::steadySeconds();
    screen.beginFrame();
    screen.present();
    baseline::traceFrame(0, start);
    return 0;
}
