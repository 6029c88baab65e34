// One call at a time on a thread of its own, for work that can run while the caller does other
// work: Start hands the call over, Wait waits until it has returned (and throws what it threw).
#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace maker::filters {

class SideTask {
public:
    SideTask();
    // Waits for a call under way, then ends the thread.
    ~SideTask();
    SideTask(const SideTask&) = delete;
    SideTask& operator=(const SideTask&) = delete;

    // Runs `call` on the thread; the call before must have been waited for.
    void Start(std::function<void()> call);
    // Waits until the call started last has returned; at once when none is under way.
    void Wait();

private:
    void Run();

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::function<void()> m_call; // the call started and not yet taken up by the thread
    bool m_busy = false;          // from Start until the call has returned
    bool m_ending = false;
    std::exception_ptr m_failure;
    std::thread m_thread;
};

} // namespace maker::filters
