// @file Resuming routines when their waits are over, in start order, once per phase.
#include "platform/core/RoutineScheduler.h"

#include <algorithm>
#include <exception>

#include "platform/core/Component.h"
#include "platform/services/Log.h"

namespace platform {

namespace {
// Time is accumulated in doubles from float frame steps; a wait of 2 s must not slip a frame.
constexpr double kTimeEpsilon = 1e-6;
}  // namespace

RoutineHandle RoutineScheduler::start(Component* host, Routine routine) {
    auto e = std::make_unique<Entry>();
    if (host) e->host = host->weak_from_this();
    e->routine = std::move(routine);
    e->state = std::make_shared<RoutineState>();
    RoutineHandle handle(e->state);
    if (host && host->isDestroyed()) {
        e->state->finished = true;
        return handle;
    }
    Entry* raw = e.get();
    entries_.push_back(std::move(e));
    if (!advance(*raw, now_, frame_)) finish(*raw);
    return handle;
}

void RoutineScheduler::stopAll(const Component* host) {
    for (auto& e : entries_) {
        auto h = e->host.lock();
        if (h.get() == host) e->state->stopRequested = true;
    }
}

bool RoutineScheduler::hostGone(const Entry& e) {
    if (e.host.expired()) {
        // A routine without a host (owner_before on an empty weak_ptr) never loses it.
        std::weak_ptr<Component> empty;
        return e.host.owner_before(empty) || empty.owner_before(e.host);
    }
    auto h = e.host.lock();
    return h && h->isDestroyed();
}

bool RoutineScheduler::advance(Entry& e, double now, long frame) {
    for (;;) {
        bool more = false;
        try {
            more = e.routine.step();
        } catch (const std::exception& ex) {
            log::errorf("A routine failed and was ended: {}", ex.what());
            return false;
        } catch (...) {
            log::error("A routine failed and was ended (unknown error)");
            return false;
        }
        if (!more) return false;
        e.wait = std::move(e.routine.current());
        e.hasWait = true;
        e.yieldedFrame = frame;
        e.yieldedAtEnd = inEndOfFrame_;
        if (e.wait.kind == Wait::Kind::Seconds) e.resumeAt = now + e.wait.seconds;
        if (e.wait.kind != Wait::Kind::Routine) return true;
        // The nested routine runs on the same host; its first step runs now. If it ends at
        // once, this routine carries on without losing a frame.
        Routine nested = std::move(*e.wait.routine);
        e.wait.routine.reset();
        auto host = e.host.lock();
        e.wait.handle = start(host.get(), std::move(nested));
        e.wait.kind = Wait::Kind::Handle;
        if (e.wait.handle.running()) return true;
    }
}

bool RoutineScheduler::ready(const Entry& e, double now, long frame, bool endOfFrame) const {
    switch (e.wait.kind) {
        case Wait::Kind::NextFrame:
            return !endOfFrame && frame > e.yieldedFrame;
        case Wait::Kind::EndOfFrame:
            return endOfFrame && (frame > e.yieldedFrame || !e.yieldedAtEnd);
        case Wait::Kind::Seconds:
            return !endOfFrame && frame > e.yieldedFrame && now + kTimeEpsilon >= e.resumeAt;
        case Wait::Kind::Handle:
            return !endOfFrame && !e.wait.handle.running();
        case Wait::Kind::Operation:
            return !endOfFrame && (!e.wait.operation || e.wait.operation->isDone());
        case Wait::Kind::Routine:
            return false;
    }
    return false;
}

void RoutineScheduler::run(double now, long frame, bool endOfFrame) {
    now_ = now;
    frame_ = frame;
    inEndOfFrame_ = endOfFrame;
    // Routines started during this pass already ran their first step; they wait for the next one.
    const std::size_t count = entries_.size();
    for (std::size_t i = 0; i < count && i < entries_.size(); ++i) {
        Entry& e = *entries_[i];
        if (e.state->finished) continue;
        if (e.state->stopRequested || hostGone(e)) {
            e.state->finished = true;
            continue;
        }
        if (!ready(e, now, frame, endOfFrame)) continue;
        if (!advance(e, now, frame)) finish(e);
    }
    std::erase_if(entries_, [](const std::unique_ptr<Entry>& e) { return e->state->finished; });
    inEndOfFrame_ = false;
}

void RoutineScheduler::finish(Entry& e) {
    e.state->finished = true;
    if (inEndOfFrame_) return;
    // A routine waiting for this one resumes in the same frame, as if it had run the nested body itself.
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        Entry& w = *entries_[i];
        if (w.state->finished || w.wait.kind != Wait::Kind::Handle || w.wait.handle.state() != e.state) continue;
        if (w.state->stopRequested || hostGone(w)) {
            w.state->finished = true;
            continue;
        }
        if (!advance(w, now_, frame_)) finish(w);
    }
}

void RoutineScheduler::runUpdate(double now, long frame) { run(now, frame, false); }
void RoutineScheduler::runEndOfFrame(double now, long frame) { run(now, frame, true); }

void RoutineScheduler::clear() {
    for (auto& e : entries_) e->state->finished = true;
    entries_.clear();
}

void RoutineScheduler::setClock(double now, long frame) {
    now_ = now;
    frame_ = frame;
}

}  // namespace platform
