// @file A one-shot timer whose callback runs on a worker thread after a delay.
#pragma once

#include <chrono>
#include <functional>

namespace platform {

// Fire-and-forget: the callback owns whatever it captures; the timer thread is detached
// and waits only for its own delay, so shutting down never blocks on a pending timer.
void startOneShotTimer(std::chrono::milliseconds due, std::function<void()> callback);

}  // namespace platform
