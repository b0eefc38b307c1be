// @file A handle on a frame-stepped routine: stop it, pause it, chain routines behind it, hear when it ends.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/core/Routine.h"

namespace game {

class Job : public std::enable_shared_from_this<Job> {
public:
    using Ptr = std::shared_ptr<Job>;

    // Handlers of one bool: true when the job was killed.
    class CompleteEvent {
    public:
        using Handler = std::function<void(bool)>;
        // Returns a token for remove().
        int add(Handler h);
        void remove(int token);
        bool empty() const { return handlers_.empty(); }
        void invoke(bool killed) const;

    private:
        std::vector<std::pair<int, Handler>> handlers_;
        int next_ = 1;
    };

    CompleteEvent jobComplete;

    // Not started: make() starts it once the job is shared, which the driver needs.
    explicit Job(platform::Routine routine);
    ~Job();
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;

    static Ptr make(platform::Routine routine, bool shouldStart = true);

    bool running() const { return flags_->running.load(); }
    bool paused() const { return flags_->paused.load(); }
    bool wasKilled() const { return flags_->killed.load(); }

    void start();
    // Starts the job and ends only when it, its children included, has ended.
    platform::Routine startAsCoroutine();
    void pause() { flags_->paused = true; }
    void unpause() { flags_->paused = false; }
    void kill();
    // The kill happens on a timer thread; the driver notices it at its next step.
    void kill(float delayInSeconds);
    // Whole milliseconds of a delayed kill: truncated toward zero; a negative delay counts as none.
    static std::int64_t killDelayMilliseconds(float delayInSeconds);

    Ptr createAndAddChildJob(platform::Routine routine);
    void addChildJob(Ptr childJob);
    void removeChildJob(const Ptr& childJob);
    std::size_t childCount() const { return _childJobStack ? _childJobStack->size() : 0; }

private:
    // What the timer thread touches lives apart from the routine: the timer owns only this
    // block, so a job can never be freed (and its routine frame destroyed) on the timer thread.
    struct Flags {
        std::atomic<bool> running{false};
        std::atomic<bool> paused{false};
        std::atomic<bool> killed{false};
        std::mutex lock;
    };
    static void killFlags(Flags& f);
    static platform::Routine doWork(Ptr self);
    static platform::Routine awaitDriver(Ptr self);

    std::shared_ptr<Flags> flags_ = std::make_shared<Flags>();
    platform::Routine _coroutine;
    // Last in, first out; absent until the first child.
    std::unique_ptr<std::vector<Ptr>> _childJobStack;
    platform::RoutineHandle driver_;
};

}  // namespace game
