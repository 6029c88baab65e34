// Waiting for something another thread, process or the screen does: the condition is asked every few
// milliseconds until it holds or the time allowed has passed, so a test waits as long as the thing
// takes and no longer.  The time allowed is a std::chrono duration (write 150ms, 5s, 2min), generous
// enough for a loaded machine.
#pragma once

#include <chrono>
#include <thread>

namespace testsupport {

struct NothingBetween {
    void operator()() const {}
};

// Asks done() until it holds (true) or `limit` has passed (false), every `every` (longer for a costly
// question, such as one that starts a program), running between() before each pause (to dispatch
// messages, say).  A condition that already holds returns at once; after the last round the condition
// is asked once more before giving up.
template <class Done, class Between = NothingBetween>
bool WaitUntil(Done&& done, std::chrono::steady_clock::duration limit,
               std::chrono::steady_clock::duration every = std::chrono::milliseconds(2), Between between = {}) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        between();
        std::this_thread::sleep_for(every);
    }
}

} // namespace testsupport
