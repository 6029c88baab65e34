// Internal: objects a wait can name. All their state is guarded by one process-wide lock, so a
// wait on several objects sees them consistently; changes wake every waiter.
#pragma once

#include "platform/win32/Kernel.h"

#include <condition_variable>
#include <mutex>

namespace tlx::win32 {

std::mutex& WaitLock();
// Wakes the waiters after a state change (call with WaitLock held or not).
void WakeWaiters();
// Leaves the mutexes the calling thread still owns abandoned (call with WaitLock held). A thread
// started by CreateThread does this before its handle is signalled, so whoever waited for the
// thread finds them free; other threads do it when they end.
void AbandonOwnedMutexes();

class Waitable : public KernelObject {
public:
    // Both run with WaitLock held. Signaled may take hold of an outside resource (a file lock),
    // which Unprobe gives back when the wait did not take the object after all.
    virtual bool Signaled(DWORD threadId) = 0;
    // Takes the object for the thread (auto-reset, mutex ownership); true when it was abandoned.
    virtual bool Acquire(DWORD /*threadId*/) { return false; }
    virtual void Unprobe() {}
    // Objects whose state changes without telling the waiters (other processes) are polled.
    virtual bool NeedsPolling() const { return false; }
};

} // namespace tlx::win32
