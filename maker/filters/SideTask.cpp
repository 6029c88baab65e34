/*
 * One slot, m_call, hands work to a thread that lives as long as the object, and m_busy tells
 * callers when it is done. An exception is caught on the thread and kept in m_failure until Wait
 * throws it on the caller's.
 */
#include "maker/filters/SideTask.h"

#include <utility>

namespace maker::filters {

SideTask::SideTask() : m_thread(&SideTask::Run, this) {}

SideTask::~SideTask() {
    {
        std::unique_lock<std::mutex> lock(m_lock);
        // Run checks m_ending before it takes a call, so ending earlier could drop one just
        // started.
        m_changed.wait(lock, [this] { return !m_busy; });
        m_ending = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void SideTask::Start(std::function<void()> call) {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_call = std::move(call);
        // Set here and not by the thread, so that a Wait right after Start cannot return early.
        m_busy = true;
    }
    m_changed.notify_all();
}

void SideTask::Wait() {
    std::unique_lock<std::mutex> lock(m_lock);
    m_changed.wait(lock, [this] { return !m_busy; });
    if (m_failure)
        std::rethrow_exception(std::exchange(m_failure, nullptr));
}

void SideTask::Run() {
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
        m_changed.wait(lock, [this] { return m_call || m_ending; });
        if (m_ending)
            return;
        const std::function<void()> call = std::exchange(m_call, nullptr);
        lock.unlock();
        std::exception_ptr failure;
        try {
            call();
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        m_busy = false;
        m_failure = failure;
        m_changed.notify_all();
    }
}

} // namespace maker::filters
