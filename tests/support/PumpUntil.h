// Waiting on a thread with a message queue: while a test waits for a condition, the thread's messages
// are dispatched, so that what the code under test posts to itself (a graph's events, a worker's
// progress, input on the screen, timers, paints) is handled meanwhile.  The time allowed is a
// std::chrono duration (write 150ms, 5s, 2min), never a bare number.
#pragma once

#include "platform/user/User.h"
#include "tests/support/WaitUntil.h"

#include <chrono>

namespace testsupport {

// Removes, translates (key presses into characters) and dispatches every message waiting in this
// thread's queue.
inline void DispatchWaiting() {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
}

// Dispatches this thread's messages until done() holds (true) or `limit` has passed (false).  A
// condition that already holds returns at once; after the last round of messages the condition is
// asked once more before giving up.
template <class Done> bool PumpUntil(Done&& done, std::chrono::steady_clock::duration limit) {
    return WaitUntil(done, limit, std::chrono::milliseconds(5), [] { DispatchWaiting(); });
}

// Dispatches this thread's messages for the whole of `span`: windows paint, timers fire, posted work
// runs.
inline void PumpFor(std::chrono::steady_clock::duration span) {
    PumpUntil([] { return false; }, span);
}

} // namespace testsupport
