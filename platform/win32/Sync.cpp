// Waits, events, threads, critical sections, Sleep and ids.
#include "platform/win32/SyncApi.h"
#include "platform/win32/Waitable.h"

#include <chrono>
#include <map>
#include <pthread.h>
#include <sched.h>
#include <string>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace tlx::win32 {
namespace {

// Allocated once and never deleted, so detached threads still running while the process exits can
// go on using it. One condition serves all events, threads and waits here, which is why waiters
// must recheck their own state after each wake-up.
std::condition_variable_any& WaitCondition() {
    static auto* condition = new std::condition_variable_any;
    return *condition;
}

// Signaled and Acquire are called by WaitForMultipleObjects with WaitLock held, and SetEventState
// changes state under the same lock.
class EventObject : public Waitable {
public:
    bool manual = false;
    bool state = false;
    bool Signaled(DWORD) override { return state; }
    // Resetting an auto-reset event here, under the lock, lets just one waiter through per
    // SetEvent; a manual one stays set until ResetEvent. The result tells whether the object was
    // abandoned, which an event can't be.
    bool Acquire(DWORD) override {
        if (!manual)
            state = false;
        return false;
    }
};

class ThreadObject : public Waitable {
public:
    // 0 until RunThread fills it in; CreateThread waits for that change.
    DWORD id = 0;
    bool finished = false;
    // Reads STILL_ACTIVE until RunThread stores the routine's result.
    DWORD exitCode = STILL_ACTIVE;
    DWORD suspendCount = 0;
    int priority = THREAD_PRIORITY_NORMAL;
    LPTHREAD_START_ROUTINE routine = nullptr;
    LPVOID parameter = nullptr;
    bool Signaled(DWORD) override { return finished; }
};

// Events of this process by name; an entry goes when its last handle closes.
std::map<std::string, std::weak_ptr<EventObject>>& EventNames() {
    static auto* names = new std::map<std::string, std::weak_ptr<EventObject>>;
    return *names;
}

// The argument is a heap-allocated shared_ptr made by CreateThread. Taking it over here gives the
// running thread its own reference, so the object outlives a handle that is closed early.
void* RunThread(void* argument) {
    auto* holder = static_cast<std::shared_ptr<ThreadObject>*>(argument);
    std::shared_ptr<ThreadObject> thread = std::move(*holder);
    delete holder;
    {
        std::unique_lock<std::mutex> lock(WaitLock());
        // The id is published before the suspend check, so CreateThread can return even when the
        // new thread starts suspended.
        thread->id = GetCurrentThreadId();
        WakeWaiters();
        WaitCondition().wait(lock, [&] { return thread->suspendCount == 0; });
    }
    // Runs without WaitLock, since the routine may itself wait, set events or create threads.
    DWORD code = thread->routine(thread->parameter);
    {
        std::lock_guard<std::mutex> lock(WaitLock());
        AbandonOwnedMutexes(); // before the handle is signalled, as the thread ends
        // The code is stored before finished under one lock, so a waiter that sees the thread
        // signalled also reads its final exit code.
        thread->exitCode = code;
        thread->finished = true;
    }
    WakeWaiters();
    return nullptr;
}

std::recursive_mutex& LockOf(LPCRITICAL_SECTION section) {
    return *static_cast<std::recursive_mutex*>(section->LockSemaphore);
}

} // namespace

// Guards the state of waitable objects and the table of event names. It is not recursive: code
// that holds it must not call functions that take it again, such as SetEvent or ResumeThread.
std::mutex& WaitLock() {
    static auto* lock = new std::mutex;
    return *lock;
}

// Wakes all waiters, as the shared condition can't tell who waits for what. Change the state under
// WaitLock first, or a waiter could check the old state and then sleep through the notification.
void WakeWaiters() {
    WaitCondition().notify_all();
}

} // namespace tlx::win32

using namespace tlx::win32;

DWORD GetCurrentThreadId() {
    return static_cast<DWORD>(gettid());
}
DWORD GetCurrentProcessId() {
    return static_cast<DWORD>(getpid());
}
HANDLE GetCurrentThread() {
    // Not an entry made by AddHandle; the priority functions compare against this value before
    // they look a handle up.
    return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-2));
}
HANDLE GetCurrentProcess() {
    return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));
}

// Each round tests the objects under WaitLock, takes what is signalled, and otherwise sleeps until
// a wake-up or the time limit. A timeout of 0 makes one test and returns.
DWORD WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll, DWORD dwMilliseconds) {
    if (nCount == 0 || nCount > MAXIMUM_WAIT_OBJECTS || !lpHandles) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    // Holding shared pointers keeps the objects alive for the whole wait, even if another thread
    // closes a handle meanwhile.
    std::vector<std::shared_ptr<Waitable>> objects;
    bool polling = false;
    for (DWORD i = 0; i < nCount; ++i) {
        auto object = HandleAs<Waitable>(lpHandles[i]);
        if (!object)
            return WAIT_FAILED;
        polling = polling || object->NeedsPolling();
        objects.push_back(std::move(object));
    }
    DWORD self = GetCurrentThreadId();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(dwMilliseconds);
    std::unique_lock<std::mutex> lock(WaitLock());
    for (;;) {
        if (bWaitAll) {
            bool all = true;
            // Signaled stands left of the &&, so it runs for each object even after one has said
            // no. Nothing is acquired until all are signalled, so a failed round consumes no
            // event.
            for (auto& object : objects)
                all = object->Signaled(self) && all;
            if (all) {
                bool abandoned = false;
                for (auto& object : objects)
                    abandoned = object->Acquire(self) || abandoned;
                return abandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0;
            }
            // Ends the round's probes before sleeping, as the set was not complete.
            for (auto& object : objects)
                object->Unprobe();
        } else {
            // The lowest signalled index wins, and only that object is acquired. For index 2 the
            // result is 2, or 0x82 when it was abandoned.
            for (DWORD i = 0; i < nCount; ++i)
                if (objects[i]->Signaled(self))
                    return (objects[i]->Acquire(self) ? WAIT_ABANDONED_0 : WAIT_OBJECT_0) + i;
        }
        auto now = std::chrono::steady_clock::now();
        if (dwMilliseconds != INFINITE && now >= deadline)
            return WAIT_TIMEOUT;
        // An infinite wait sleeps in stretches of a day and loops; the deadline computed above is
        // not used for it.
        auto until = dwMilliseconds == INFINITE ? now + std::chrono::hours(24) : deadline;
        // Objects that need polling may change without a call to WakeWaiters, so they are tested
        // again at least about every 5 ms.
        if (polling)
            until = std::min(until, now + std::chrono::milliseconds(5));
        WaitCondition().wait_until(lock, until);
    }
}

DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
    return WaitForMultipleObjects(1, &hHandle, FALSE, dwMilliseconds);
}

HANDLE CreateEvent(LPSECURITY_ATTRIBUTES, BOOL bManualReset, BOOL bInitialState, LPCSTR lpName) {
    std::lock_guard<std::mutex> lock(WaitLock());
    if (lpName && *lpName) {
        auto& names = EventNames();
        auto it = names.find(lpName);
        if (it != names.end()) {
            // The table holds weak pointers. An entry whose event is gone fails here, and the new
            // event then overwrites it below.
            if (auto existing = it->second.lock()) {
                HANDLE handle = AddHandle(existing);
                // Set after AddHandle, so nothing that call does to the last error can hide the
                // result.
                SetLastError(ERROR_ALREADY_EXISTS);
                return handle;
            }
        }
    }
    auto event = std::make_shared<EventObject>();
    event->manual = bManualReset != FALSE;
    event->state = bInitialState != FALSE;
    if (lpName && *lpName)
        EventNames()[lpName] = event;
    SetLastError(ERROR_SUCCESS);
    return AddHandle(event);
}

// The lock is released before waking, so woken threads can take it at once. With an auto-reset
// event they all wake, but the first to get the lock resets it and the others sleep again.
static BOOL SetEventState(HANDLE hEvent, bool state) {
    auto event = HandleAs<EventObject>(hEvent);
    if (!event)
        return FALSE;
    {
        std::lock_guard<std::mutex> lock(WaitLock());
        event->state = state;
    }
    if (state)
        WakeWaiters();
    return TRUE;
}

BOOL SetEvent(HANDLE hEvent) {
    return SetEventState(hEvent, true);
}
BOOL ResetEvent(HANDLE hEvent) {
    return SetEventState(hEvent, false);
}

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T dwStackSize, LPTHREAD_START_ROUTINE lpStartAddress,
                    LPVOID lpParameter, DWORD dwCreationFlags, LPDWORD lpThreadId) {
    if (!lpStartAddress) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto thread = std::make_shared<ThreadObject>();
    thread->routine = lpStartAddress;
    thread->parameter = lpParameter;
    thread->suspendCount = (dwCreationFlags & CREATE_SUSPENDED) ? 1 : 0;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    // Nothing joins these threads; their end is seen through finished, so pthread resources must
    // free themselves.
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    // A smaller size, including 0, would be refused by pthread, so the default stack is kept.
    if (dwStackSize >= static_cast<SIZE_T>(PTHREAD_STACK_MIN))
        pthread_attr_setstacksize(&attributes, dwStackSize);
    auto* holder = new std::shared_ptr<ThreadObject>(thread);
    pthread_t id;
    int result = pthread_create(&id, &attributes, RunThread, holder);
    pthread_attr_destroy(&attributes);
    if (result != 0) {
        // RunThread never started, so ownership of the holder is still here.
        delete holder;
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    {
        std::unique_lock<std::mutex> lock(WaitLock());
        // No real thread has the id 0, so a nonzero value proves that RunThread has started.
        WaitCondition().wait(lock, [&] { return thread->id != 0; }); // so that the id can be answered
    }
    if (lpThreadId)
        *lpThreadId = thread->id;
    return AddHandle(thread);
}

// Lowers the count by one, and RunThread goes on once it reaches 0. For a thread that isn't
// suspended it returns 0 and changes nothing.
DWORD ResumeThread(HANDLE hThread) {
    auto thread = HandleAs<ThreadObject>(hThread);
    if (!thread)
        return static_cast<DWORD>(-1);
    DWORD previous;
    {
        std::lock_guard<std::mutex> lock(WaitLock());
        previous = thread->suspendCount;
        if (thread->suspendCount > 0)
            --thread->suspendCount;
    }
    WakeWaiters();
    return previous;
}

BOOL GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode) {
    auto thread = HandleAs<ThreadObject>(hThread);
    // A bad handle gives plain FALSE; a good handle with a null lpExitCode reports
    // ERROR_INVALID_PARAMETER.
    if (!thread || !lpExitCode)
        return thread ? Fail(ERROR_INVALID_PARAMETER) : FALSE;
    std::lock_guard<std::mutex> lock(WaitLock());
    *lpExitCode = thread->exitCode;
    return TRUE;
}

BOOL SetThreadPriority(HANDLE hThread, int nPriority) {
    // The pseudo handle has no ThreadObject here, so the value is accepted but not stored, and
    // GetThreadPriority answers THREAD_PRIORITY_NORMAL for it.
    if (hThread == GetCurrentThread())
        return TRUE;
    auto thread = HandleAs<ThreadObject>(hThread);
    if (!thread)
        return FALSE;
    std::lock_guard<std::mutex> lock(WaitLock());
    thread->priority = nPriority;
    return TRUE;
}

int GetThreadPriority(HANDLE hThread) {
    if (hThread == GetCurrentThread())
        return THREAD_PRIORITY_NORMAL;
    auto thread = HandleAs<ThreadObject>(hThread);
    if (!thread)
        return 0x7FFFFFFF; // THREAD_PRIORITY_ERROR_RETURN
    std::lock_guard<std::mutex> lock(WaitLock());
    return thread->priority;
}

void Sleep(DWORD dwMilliseconds) {
    if (dwMilliseconds == 0) {
        sched_yield();
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(dwMilliseconds));
}

void InitializeCriticalSection(LPCRITICAL_SECTION section) {
    *section = CRITICAL_SECTION{};
    // The section owns this mutex until DeleteCriticalSection. Initialising a section twice
    // without deleting it would lose the first mutex.
    section->LockSemaphore = new std::recursive_mutex;
}

BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION section, DWORD dwSpinCount) {
    InitializeCriticalSection(section);
    section->SpinCount = dwSpinCount;
    return TRUE;
}

void EnterCriticalSection(LPCRITICAL_SECTION section) {
    LockOf(section).lock();
    // The owner and count are written only after the lock is gained, so the mutex itself guards
    // them.
    section->OwningThread = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(GetCurrentThreadId()));
    ++section->RecursionCount;
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section) {
    if (!LockOf(section).try_lock())
        return FALSE;
    section->OwningThread = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(GetCurrentThreadId()));
    ++section->RecursionCount;
    return TRUE;
}

void LeaveCriticalSection(LPCRITICAL_SECTION section) {
    // The fields must be updated before unlock, or they could overwrite those of the next owner.
    // After two enters, the first leave takes the count from 2 to 1 and keeps the owner; the
    // second clears it.
    if (--section->RecursionCount == 0)
        section->OwningThread = nullptr;
    LockOf(section).unlock();
}

void DeleteCriticalSection(LPCRITICAL_SECTION section) {
    // No thread may hold or wait for the section now, since destroying a locked mutex is
    // undefined.
    delete &LockOf(section);
    section->LockSemaphore = nullptr;
}
