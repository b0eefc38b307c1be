#include "game/jobs/Job.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "game/jobs/JobManager.h"
#include "platform/core/Engine.h"
#include "platform/services/Timers.h"

namespace game {

int Job::CompleteEvent::add(Handler h) {
    if (!h) return 0;
    int token = next_++;
    handlers_.emplace_back(token, std::move(h));
    return token;
}

void Job::CompleteEvent::remove(int token) {
    std::erase_if(handlers_, [token](const auto& e) { return e.first == token; });
}

void Job::CompleteEvent::invoke(bool killed) const {
    // A handler may add or remove handlers, or drop the job.
    auto copy = handlers_;
    for (auto& [token, h] : copy) h(killed);
}

Job::Job(platform::Routine routine) : _coroutine(std::move(routine)) {}

Job::~Job() = default;

Job::Ptr Job::make(platform::Routine routine, bool shouldStart) {
    auto job = std::make_shared<Job>(std::move(routine));
    if (shouldStart) job->start();
    return job;
}

void Job::start() {
    flags_->running = true;
    JobManager* host = JobManager::instance();
    if (!host) return;
    driver_ = host->startRoutine(doWork(shared_from_this()));
}

platform::Routine Job::awaitDriver(Ptr self) {
    self->start();
    if (self->driver_.running()) co_yield platform::waitFor(self->driver_);
}

platform::Routine Job::startAsCoroutine() { return awaitDriver(shared_from_this()); }

void Job::killFlags(Flags& f) {
    f.killed = true;
    f.running = false;
    f.paused = false;
}

void Job::kill() { killFlags(*flags_); }

std::int64_t Job::killDelayMilliseconds(float delayInSeconds) {
    if (!(delayInSeconds > 0)) return 0;
    // The product stays a float, as the delay is: 0.003 s is 3 ms, where a double product of the
    // float nearest 0.003 truncates to 2.
    const float ms = delayInSeconds * 1000.0f;
    // Beyond a year is as good as never, and keeps the timer's clock arithmetic in range.
    constexpr float kYear = 365.0f * 24 * 3600 * 1000;
    if (!(ms < kYear)) return static_cast<std::int64_t>(kYear);
    return static_cast<std::int64_t>(std::trunc(ms));
}

void Job::kill(float delayInSeconds) {
    auto flags = flags_;
    auto fire = [flags] {
        std::lock_guard<std::mutex> guard(flags->lock);
        killFlags(*flags);
    };
    // Without an engine no driver steps the job again: the kill may as well happen now.
    if (!platform::Engine::exists()) return fire();
    platform::Engine::current().timers().schedule(std::chrono::milliseconds(killDelayMilliseconds(delayInSeconds)),
                                                  std::move(fire));
}

Job::Ptr Job::createAndAddChildJob(platform::Routine routine) {
    auto child = make(std::move(routine), false);
    addChildJob(child);
    return child;
}

void Job::addChildJob(Ptr childJob) {
    if (!_childJobStack) _childJobStack = std::make_unique<std::vector<Ptr>>();
    _childJobStack->push_back(std::move(childJob));
}

void Job::removeChildJob(const Ptr& childJob) {
    if (!_childJobStack) return;
    // erase keeps the others in their order, bottom to top
    std::erase(*_childJobStack, childJob);
}

platform::Routine Job::doWork(Ptr self) {
    // Nothing of the wrapped routine runs inside make() or start().
    co_yield platform::waitFrame();
    Flags& f = *self->flags_;
    while (f.running) {
        if (f.paused) {
            co_yield platform::waitFrame();
            continue;
        }
        // A failure inside the routine propagates and ends this driver without completion.
        if (self->_coroutine.step()) {
            co_yield std::move(self->_coroutine.current());
            continue;
        }
        if (self->_childJobStack && !self->_childJobStack->empty()) {
            Ptr child = std::move(self->_childJobStack->back());
            self->_childJobStack->pop_back();
            self->_coroutine = std::move(child->_coroutine);
            continue;
        }
        f.running = false;
    }
    self->jobComplete.invoke(f.killed);
}

}  // namespace game
