#include "platform/win32/SyncApi.h"
#include "platform/win32/FileApi.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

std::string UniqueName(const char* what) {
    return std::string("tlx-test-") + what + "-" + std::to_string(getpid()) + "-" +
           std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
}

long ElapsedMs(std::chrono::steady_clock::time_point since) {
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count());
}

// A thread-local object whose destruction at thread exit takes a while.
struct SlowExit {
    bool touched = false;
    ~SlowExit() {
        if (touched)
            std::this_thread::sleep_for(std::chrono::milliseconds(200)); // the while is the point
    }
};

// Removes the lock files that named mutexes of `name` left, in every session's folder; how many.
int RemoveLockFiles(const std::string& name) {
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    std::vector<std::string> roots{"/tmp/talvix-" + std::to_string(getuid())};
    if (runtime && *runtime == '/')
        roots.push_back(std::string(runtime) + "/talvix");
    int removed = 0;
    for (const std::string& root : roots) {
        std::error_code error;
        for (auto it = std::filesystem::recursive_directory_iterator(root, error);
             it != std::filesystem::recursive_directory_iterator(); it.increment(error))
            if (it->path().filename() == "mutex-" + name && std::filesystem::remove(it->path(), error))
                ++removed;
    }
    return removed;
}

} // namespace

TEST(Sync, AutoAndManualResetEvents) {
    HANDLE autoEvent = CreateEvent(nullptr, FALSE, TRUE, nullptr);
    HANDLE manualEvent = CreateEvent(nullptr, TRUE, TRUE, nullptr);
    // An auto-reset event lets exactly one wait through; a manual one stays set.
    EXPECT_EQ(WaitForSingleObject(autoEvent, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(autoEvent, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_EQ(WaitForSingleObject(manualEvent, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(manualEvent, 0), WAIT_OBJECT_0);
    ResetEvent(manualEvent);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(WaitForSingleObject(manualEvent, 50), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_GE(ElapsedMs(start), 45);

    // Wait-any answers the lowest signalled index; wait-all needs all.
    HANDLE both[2] = {autoEvent, manualEvent};
    SetEvent(manualEvent);
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    SetEvent(autoEvent);
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(autoEvent, 0), static_cast<DWORD>(WAIT_TIMEOUT)); // consumed by wait-all

    // Named events are shared within the process.
    std::string name = UniqueName("event");
    HANDLE first = CreateEvent(nullptr, TRUE, FALSE, name.c_str());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    HANDLE second = CreateEvent(nullptr, TRUE, FALSE, name.c_str());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    SetEvent(second);
    EXPECT_EQ(WaitForSingleObject(first, 0), WAIT_OBJECT_0);
    for (HANDLE h : {autoEvent, manualEvent, first, second})
        CloseHandle(h);
    EXPECT_EQ(WaitForSingleObject(first, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(Sync, ThreadsWakeWaitersAndKeepExitCodes) {
    HANDLE go = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    struct Context {
        HANDLE go;
        std::atomic<DWORD> ranOn{0};
    } context{go};
    DWORD id = 0;
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](LPVOID p) -> DWORD {
            auto* c = static_cast<Context*>(p);
            WaitForSingleObject(c->go, INFINITE);
            c->ranOn = GetCurrentThreadId();
            return 42;
        },
        &context, CREATE_SUSPENDED, &id);
    ASSERT_NE(thread, nullptr);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, static_cast<DWORD>(STILL_ACTIVE));
    EXPECT_EQ(WaitForSingleObject(thread, 20), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_EQ(ResumeThread(thread), 1u);
    SetEvent(go);
    ASSERT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, 42u);
    EXPECT_EQ(context.ranOn.load(), id);
    EXPECT_NE(id, GetCurrentThreadId());
    CloseHandle(thread);
    CloseHandle(go);
}

TEST(Sync, MutexOwnershipRecursionAndAbandonment) {
    HANDLE mutex = CreateMutex(nullptr, TRUE, nullptr);
    ASSERT_NE(mutex, nullptr);
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0); // recursive for its owner
    // Another thread cannot take it, nor release it.
    std::thread([&] {
        EXPECT_EQ(WaitForSingleObject(mutex, 10), static_cast<DWORD>(WAIT_TIMEOUT));
        EXPECT_FALSE(ReleaseMutex(mutex));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));
    }).join();
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_FALSE(ReleaseMutex(mutex));
    // A thread that ends while owning it leaves it abandoned: the next wait owns it and says so.
    std::thread([&] { EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0); }).join();
    EXPECT_EQ(WaitForSingleObject(mutex, 1000), WAIT_ABANDONED);
    EXPECT_TRUE(ReleaseMutex(mutex));
    // By the time a thread's handle is signalled, what it owned is already free, however long the
    // thread's own clean-up at exit takes.
    HANDLE owner = CreateThread(
        nullptr, 0,
        [](LPVOID m) -> DWORD {
            DWORD taken = WaitForSingleObject(static_cast<HANDLE>(m), 0);
            thread_local SlowExit slow;
            slow.touched = true;
            return taken;
        },
        mutex, 0, nullptr);
    ASSERT_EQ(WaitForSingleObject(owner, 5000), WAIT_OBJECT_0);
    DWORD taken = WAIT_FAILED;
    GetExitCodeThread(owner, &taken);
    EXPECT_EQ(taken, WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_ABANDONED);
    EXPECT_TRUE(ReleaseMutex(mutex));
    CloseHandle(owner);
    CloseHandle(mutex);

    CRITICAL_SECTION section;
    InitializeCriticalSection(&section);
    EnterCriticalSection(&section);
    EnterCriticalSection(&section);
    EXPECT_EQ(section.RecursionCount, 2);
    std::thread([&] { EXPECT_FALSE(TryEnterCriticalSection(&section)); }).join();
    LeaveCriticalSection(&section);
    LeaveCriticalSection(&section);
    std::thread([&] {
        EXPECT_TRUE(TryEnterCriticalSection(&section));
        LeaveCriticalSection(&section);
    }).join();
    DeleteCriticalSection(&section);
}

TEST(Sync, NamedMutexSeenFromAnotherProcessAndFreedWhenItIsKilled) {
    std::string name = UniqueName("mutex");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL); // never outlive a test that stopped early
        HANDLE held = CreateMutex(nullptr, TRUE, name.c_str());
        char ok = held && GetLastError() == ERROR_SUCCESS ? '1' : '0';
        (void)!write(ready[1], &ok, 1);
        for (;;)
            pause();
    }
    // A failed assertion returns early: the child must not be left holding the test's output open.
    struct KillOnExit {
        pid_t pid;
        ~KillOnExit() {
            if (pid > 0) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
        }
    } guard{child};
    char ok = 0;
    ASSERT_EQ(read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, '1');

    // The name exists: the running copy is detected, and the mutex cannot be taken.
    HANDLE mutex = CreateMutex(nullptr, FALSE, name.c_str());
    ASSERT_NE(mutex, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(WaitForSingleObject(mutex, 50), static_cast<DWORD>(WAIT_TIMEOUT));

    // Killed while holding it: the kernel lets go, and the next owner learns it was abandoned.
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    guard.pid = 0;
    EXPECT_EQ(WaitForSingleObject(mutex, 2000), WAIT_ABANDONED);
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(mutex));
    CloseHandle(mutex);

    // With every handle gone the name is free again.
    HANDLE again = CreateMutex(nullptr, FALSE, name.c_str());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(WaitForSingleObject(again, 0), WAIT_OBJECT_0);
    ReleaseMutex(again);
    CloseHandle(again);
    close(ready[0]);
    close(ready[1]);
    // The lock file stays for later users of the name; this test's name has none.
    EXPECT_EQ(RemoveLockFiles(name), 1);
}

// A second copy started on another display (the runtime folder unset, as over a remote log-in) does
// not find the name the first one holds; on the same display, another screen of it, it does.
TEST(Sync, NamedMutexBelongsToTheUsersDisplay) {
    const std::string name = UniqueName("display");
    struct Restore {
        std::string display, runtime;
        bool hadDisplay, hadRuntime;
        ~Restore() {
            hadDisplay ? setenv("DISPLAY", display.c_str(), 1) : unsetenv("DISPLAY");
            hadRuntime ? setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1) : unsetenv("XDG_RUNTIME_DIR");
        }
    } restore{getenv("DISPLAY") ? getenv("DISPLAY") : "", getenv("XDG_RUNTIME_DIR") ? getenv("XDG_RUNTIME_DIR") : "",
              getenv("DISPLAY") != nullptr, getenv("XDG_RUNTIME_DIR") != nullptr};
    unsetenv("XDG_RUNTIME_DIR");
    setenv("DISPLAY", ":91", 1);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        HANDLE held = CreateMutex(nullptr, TRUE, name.c_str());
        char ok = held && GetLastError() == ERROR_SUCCESS ? '1' : '0';
        (void)!write(ready[1], &ok, 1);
        for (;;)
            pause();
    }
    char ok = 0;
    const bool started = read(ready[0], &ok, 1) == 1 && ok == '1';
    const struct {
        const char* display;
        DWORD expected;
    } cases[] = {{":92", ERROR_SUCCESS}, {":91.1", ERROR_ALREADY_EXISTS}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.display);
        setenv("DISPLAY", c.display, 1);
        HANDLE mutex = CreateMutex(nullptr, FALSE, name.c_str());
        ASSERT_NE(mutex, nullptr);
        EXPECT_EQ(GetLastError(), c.expected);
        CloseHandle(mutex);
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    close(ready[0]);
    close(ready[1]);
    EXPECT_TRUE(started);
    EXPECT_EQ(RemoveLockFiles(name), 2) << "one lock file for each display";
}
