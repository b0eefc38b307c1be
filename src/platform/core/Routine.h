// @file Frame-stepped routines: C++20 coroutines that yield wait instructions.
//
// A Routine owns its coroutine and is move-only. It can be stepped by hand (step() / current()),
// which is how the job scheduler drives routines, or handed to a component's startRoutine(),
// which runs its first step at once and later steps when the yielded wait is over.
#pragma once

#include "platform/core/Coroutine.h"
#include <exception>
#include <memory>
#include <utility>

namespace platform {

// Something that finishes in the background (a web request, a scene load) and is polled.
class AsyncOperation {
public:
    virtual ~AsyncOperation() = default;
    virtual bool isDone() const = 0;
};

class Routine;
struct RoutineState;

// Weak view of a started routine: tells whether it still runs, and can stop it.
class RoutineHandle {
public:
    RoutineHandle() = default;
    explicit RoutineHandle(std::shared_ptr<RoutineState> s) : state_(std::move(s)) {}
    bool running() const;
    void stop();
    bool valid() const { return state_ != nullptr; }
    const std::shared_ptr<RoutineState>& state() const { return state_; }
    friend bool operator==(const RoutineHandle& a, const RoutineHandle& b) { return a.state_ == b.state_; }

private:
    std::shared_ptr<RoutineState> state_;
};

struct Wait {
    enum class Kind { NextFrame, EndOfFrame, Seconds, Routine, Handle, Operation };
    Kind kind = Kind::NextFrame;
    float seconds = 0;
    std::shared_ptr<platform::Routine> routine;      // Kind::Routine: run nested, resume when it ends
    RoutineHandle handle;                            // Kind::Handle: resume when that routine ends
    std::shared_ptr<AsyncOperation> operation;       // Kind::Operation: resume when done
};

Wait waitFrame();
Wait waitEndOfFrame();
Wait waitSeconds(float seconds);
Wait waitFor(Routine&& routine);
Wait waitFor(RoutineHandle handle);
Wait waitFor(std::shared_ptr<AsyncOperation> operation);

class [[nodiscard]] Routine {
public:
    struct promise_type {
        Wait current;
        std::exception_ptr error;

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        std::suspend_always yield_value(Wait w) {
            current = std::move(w);
            return {};
        }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };

    Routine() = default;
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            destroy();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { destroy(); }

    // Advances one step. True when the routine yielded a wait (see current()), false when it ended.
    // An exception thrown inside the routine ends it and is rethrown here.
    bool step();
    bool done() const { return !h_ || h_.done(); }
    bool valid() const { return static_cast<bool>(h_); }
    Wait& current() { return h_.promise().current; }

private:
    explicit Routine(std::coroutine_handle<promise_type> h) : h_(h) {}
    void destroy() {
        if (h_) h_.destroy();
        h_ = {};
    }
    std::coroutine_handle<promise_type> h_;
};

}  // namespace platform
