// @file Frame time, time since start and since the scene loaded, the target frame rate.
#pragma once

namespace platform {

class Time {
public:
    // Static views of the running engine's clock, for game code.
    static float deltaTime();
    static float time();
    static float timeSinceLevelLoad();
    static long frameCount();
    static void setTargetFrameRate(int fps);
    static int targetFrameRate();

    // The running engine's clock, read.
    double now() const { return now_; }
    double dt() const { return dt_; }
    long frame() const { return frame_; }
    double sinceLevelLoad() const { return now_ - levelLoadedAt_; }
    int targetFps() const { return targetFps_; }

    // A stall never jumps the game ahead by more than this.
    static constexpr double kMaxFrameTime = 0.1;

private:
    friend class Engine;  // only the frame loop moves the clock
    void beginFrame(double dt);
    void markLevelLoaded() { levelLoadedAt_ = now_; }
    void setTargetFps(int fps) { targetFps_ = fps > 0 ? fps : 60; }

    double now_ = 0;
    double dt_ = 0;
    double levelLoadedAt_ = 0;
    long frame_ = 0;
    int targetFps_ = 60;
};

}  // namespace platform
