// @file Where frames go: an SDL window, or a bare 1080 x 1920 surface for headless screenshots.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/render/Canvas.h"

namespace platform {

class Camera;

// What frames look like apart from their content: the window's title and the colour behind everything.
struct DisplayLook {
    std::string windowTitle;
    Color background{0, 0, 0, 1};
};

class Display {
public:
    // headless: no window; a software renderer onto a 1080 x 1920 surface, needs no video driver.
    // window: 540 x 960 resizable window; the logical canvas is letterboxed and scaled into it.
    // A window that cannot be made falls back to headless (logged).
    static std::unique_ptr<Display> create(bool headless, const std::filesystem::path& fontsDir, DisplayLook look = {});
    virtual ~Display() = default;

    virtual Canvas& beginFrame() = 0;   // cleared to the background colour
    // The next frame is for a screenshot: drawn at the full logical resolution.
    virtual void captureNextFrame() {}
    virtual void present() = 0;
    // The last rendered frame at 1080 x 1920 as PNG; missing folders are created.
    virtual bool saveScreenshot(const std::filesystem::path& png) = 0;
    // Viewport of the logical canvas inside the window (screen pixels -> logical).
    virtual void updateCamera(Camera& cam) = 0;
    virtual bool hasWindow() const = 0;
    virtual void showWindowTitle(const std::string&) {}
};

}  // namespace platform
