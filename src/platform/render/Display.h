// @file The display backend: a window with a letterboxed logical canvas, or an offscreen one.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace platform {

class Canvas;
class Camera;

class Display {
public:
    static std::unique_ptr<Display> create(bool headless, const std::filesystem::path& fontsDir);
    virtual ~Display() = default;
    virtual Canvas& beginFrame() = 0;
    virtual void present() = 0;
    virtual bool saveScreenshot(const std::filesystem::path& png) = 0;
    virtual void updateCamera(Camera& cam) = 0;
    virtual bool hasWindow() const = 0;
    virtual void showWindowTitle(const std::string&) {}
};

}  // namespace platform
