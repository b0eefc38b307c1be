// @file Runs started routines: resumes each when its wait is over; ends them with their host.
#pragma once

#include <memory>
#include <vector>

#include "platform/core/Routine.h"

namespace platform {

class Component;

struct RoutineState {
    bool finished = false;
    bool stopRequested = false;
};

class RoutineScheduler {
public:
    // Runs the first step at once. The routine ends when it returns, is stopped, or host is destroyed.
    RoutineHandle start(Component* host, Routine routine);
    void stopAll(const Component* host);
    // Frame steps: routines waiting for a frame, seconds, a routine or an operation.
    void runUpdate(double now, long frame);
    // Routines waiting for the end of the frame.
    void runEndOfFrame(double now, long frame);
    std::size_t count() const { return entries_.size(); }
    void clear();
    // The clock that new routines see for their first wait (the engine sets it each frame).
    void setClock(double now, long frame);

private:
    struct Entry {
        std::weak_ptr<Component> host;
        Routine routine;
        std::shared_ptr<RoutineState> state;
        Wait wait;
        double resumeAt = 0;
        long yieldedFrame = 0;
        bool hasWait = false;
        bool yieldedAtEnd = false;
    };
    // Steps once and records the next wait; false when it ended.
    bool advance(Entry& e, double now, long frame);
    bool ready(const Entry& e, double now, long frame, bool endOfFrame) const;
    void run(double now, long frame, bool endOfFrame);
    static bool hostGone(const Entry& e);
    void finish(Entry& e);

    std::vector<std::unique_ptr<Entry>> entries_;
    double now_ = 0;
    long frame_ = 0;
    bool inEndOfFrame_ = false;
};

}  // namespace platform
