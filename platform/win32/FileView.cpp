// Read-only file views whose lost pages read as 0. Touching a page of a mapping beyond the end of
// its file raises SIGBUS, which would end the process when another program cuts an input short
// while it is read. A handler shared by every view maps zeros over the rest of the view that
// faulted and marks it lost; faults outside the views go on to the handler that was there before.
#include "platform/win32/FileApi.h"
#include "platform/win32/FileHandle.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <cstdint>
#include <mutex>
#include <sys/mman.h>
#include <unistd.h>

namespace tlx::win32 {
namespace {

// The views mapped now. A slot is taken under g_slotsLock; the handler only reads the atomics.
struct ViewSlot {
    std::atomic<uintptr_t> begin{0}; // 0: free
    std::atomic<uintptr_t> end{0};
    std::atomic<bool> lost{false};
};
constexpr int kSlots = 64;
ViewSlot g_slots[kSlots];
std::mutex g_slotsLock;
struct sigaction g_previous {};

uintptr_t PageSize() {
    static const uintptr_t size = uintptr_t(sysconf(_SC_PAGESIZE));
    return size;
}

void OnBusError(int signal, siginfo_t* info, void* context) {
    const uintptr_t at = reinterpret_cast<uintptr_t>(info->si_addr);
    for (ViewSlot& slot : g_slots) {
        const uintptr_t begin = slot.begin.load(std::memory_order_acquire);
        const uintptr_t end = slot.end.load(std::memory_order_acquire);
        if (begin == 0 || at < begin || at >= end)
            continue;
        // Zeros from the faulting page to the view's end: one fault per view, and the access is
        // made again on the zeros when the handler returns.
        const uintptr_t page = at & ~(PageSize() - 1);
        const int saved = errno;
        void* zeros =
            mmap(reinterpret_cast<void*>(page), end - page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
        errno = saved;
        if (zeros != MAP_FAILED) {
            slot.lost.store(true, std::memory_order_release);
            return;
        }
        break;
    }
    // Not a view's fault (or no zeros to put there): as if this handler were not there.
    if (g_previous.sa_flags & SA_SIGINFO) {
        if (g_previous.sa_sigaction) {
            g_previous.sa_sigaction(signal, info, context);
            return;
        }
    } else if (g_previous.sa_handler != SIG_DFL && g_previous.sa_handler != SIG_IGN) {
        g_previous.sa_handler(signal);
        return;
    }
    // The default action: the fault comes again when this returns, and then ends the process.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(SIGBUS, &fallback, nullptr);
}

bool InstallHandler() {
    static const bool installed = [] {
        struct sigaction action {};
        action.sa_sigaction = OnBusError;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        return sigaction(SIGBUS, &action, &g_previous) == 0;
    }();
    return installed;
}

ViewSlot* SlotOf(LPCVOID view) {
    const uintptr_t at = reinterpret_cast<uintptr_t>(view);
    if (at == 0)
        return nullptr;
    for (ViewSlot& slot : g_slots)
        if (slot.begin.load(std::memory_order_acquire) == at)
            return &slot;
    return nullptr;
}

} // namespace
} // namespace tlx::win32

using namespace tlx::win32;

DWORD FileViewGranularity() {
    return DWORD(PageSize());
}

LPCVOID MapFileView(HANDLE hFile, ULONGLONG offset, SIZE_T length, DWORD flags) {
    auto file = HandleAs<FileObject>(hFile);
    if (!file)
        return nullptr;
    if (length == 0 || offset % PageSize() != 0 || offset > ULONGLONG(INT64_MAX) || file->isDirectory ||
        (flags & ~DWORD(FILE_VIEW_SEQUENTIAL))) {
        Fail(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (!InstallHandler()) {
        FailErrno();
        return nullptr;
    }
    std::lock_guard<std::mutex> guard(g_slotsLock);
    ViewSlot* slot = nullptr;
    for (ViewSlot& s : g_slots)
        if (s.begin.load(std::memory_order_relaxed) == 0) {
            slot = &s;
            break;
        }
    if (!slot) {
        Fail(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    const bool sequential = flags & FILE_VIEW_SEQUENTIAL;
    void* view = mmap(nullptr, length, PROT_READ, MAP_SHARED, file->fd, off_t(offset));
    if (view == MAP_FAILED) {
        FailErrno();
        return nullptr;
    }
    // Hints all: without them the pages come as they are touched. The stretch after the view is
    // read ahead, so that the next view of a sequential reader finds it in the page cache (a view
    // waits for its own pages, where a reader of blocks has the kernel's read-ahead keep ahead).
    if (sequential) {
        posix_fadvise(file->fd, off_t(offset + length), off_t(length), POSIX_FADV_WILLNEED);
        if (madvise(view, length, MADV_SEQUENTIAL) == 0)
            madvise(view, length, MADV_POPULATE_READ);
    }
    slot->lost.store(false, std::memory_order_relaxed);
    slot->end.store(reinterpret_cast<uintptr_t>(view) + length, std::memory_order_release);
    slot->begin.store(reinterpret_cast<uintptr_t>(view), std::memory_order_release);
    return view;
}

BOOL FileViewIntact(LPCVOID view) {
    const ViewSlot* slot = SlotOf(view);
    if (!slot)
        return Fail(ERROR_INVALID_PARAMETER);
    return slot->lost.load(std::memory_order_acquire) ? FALSE : TRUE;
}

BOOL UnmapFileView(LPCVOID view) {
    std::lock_guard<std::mutex> guard(g_slotsLock);
    ViewSlot* slot = SlotOf(view);
    if (!slot)
        return Fail(ERROR_INVALID_PARAMETER);
    const uintptr_t begin = slot->begin.load(std::memory_order_relaxed);
    const uintptr_t end = slot->end.load(std::memory_order_relaxed);
    slot->begin.store(0, std::memory_order_release); // out of the handler's sight before it goes
    if (munmap(reinterpret_cast<void*>(begin), end - begin) != 0)
        return FailErrno();
    return TRUE;
}
