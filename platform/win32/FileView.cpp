// Read-only views of whole files. A read of a page that another program cut off the file raises
// SIGBUS; while views are mapped, a handler of this layer catches it for pages of a view, puts zero
// pages in place of the view's rest and marks the view cut, so the read goes on and the reader
// learns of the cut as it would from a short read. Any other SIGBUS goes where it went before. The
// handler is in place only while a view is mapped, so a library holding this layer can be unloaded
// after its last view.
#include "platform/win32/FileApi.h"
#include "platform/win32/FileHandle.h"
#include "platform/win32/Kernel.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <mutex>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tlx::win32 {
namespace {

// A mapped view, read by the handler without a lock: `sequence` is odd while the range changes.
struct ViewSlot {
    std::atomic<unsigned> sequence{0};
    std::atomic<uintptr_t> begin{0}, end{0}; // end rounded up to whole pages
    std::atomic<bool> cut{false};
    bool used = false; // under g_lock
};

constexpr int kSlots = 64;
ViewSlot g_slots[kSlots];
std::mutex g_lock;
int g_mapped = 0;                 // views mapped, under g_lock
struct sigaction g_previous = {}; // the SIGBUS handling before ours
std::atomic<uintptr_t> g_pageSize{4096};

void SetRange(ViewSlot& slot, uintptr_t begin, uintptr_t end) {
    slot.sequence.fetch_add(1, std::memory_order_acq_rel);
    slot.begin.store(begin, std::memory_order_relaxed);
    slot.end.store(end, std::memory_order_relaxed);
    slot.sequence.fetch_add(1, std::memory_order_release);
}

// The slot whose view holds address, as read consistently; null when none does.
ViewSlot* SlotHolding(uintptr_t address, uintptr_t& end) {
    for (ViewSlot& slot : g_slots) {
        const unsigned before = slot.sequence.load(std::memory_order_acquire);
        if (before & 1)
            continue;
        const uintptr_t begin = slot.begin.load(std::memory_order_relaxed);
        end = slot.end.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        if (slot.sequence.load(std::memory_order_relaxed) == before && begin <= address && address < end)
            return &slot;
    }
    return nullptr;
}

void OnBusError(int signal, siginfo_t* info, void* context) {
    const int savedErrno = errno;
    if (info && info->si_code == BUS_ADRERR) {
        const uintptr_t address = reinterpret_cast<uintptr_t>(info->si_addr);
        uintptr_t end = 0;
        if (ViewSlot* slot = SlotHolding(address, end)) {
            // The file ends before this page now: the view's rest reads as zero.
            const uintptr_t page = address & ~(g_pageSize.load(std::memory_order_relaxed) - 1);
            if (mmap(reinterpret_cast<void*>(page), end - page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1,
                     0) != MAP_FAILED) {
                slot->cut.store(true, std::memory_order_release);
                errno = savedErrno;
                return;
            }
        }
    }
    // Not a view's: handled as before ours. A fault under the default action repeats and ends the
    // process as it would have.
    const struct sigaction previous = g_previous;
    if (previous.sa_flags & SA_SIGINFO) {
        if (previous.sa_sigaction)
            previous.sa_sigaction(signal, info, context);
    } else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
        previous.sa_handler(signal);
    } else {
        struct sigaction fallback = {};
        fallback.sa_handler = SIG_DFL;
        sigaction(SIGBUS, &fallback, nullptr);
        if (!info || info->si_code <= 0) // sent, not a fault: send it again
            raise(signal);
    }
    errno = savedErrno;
}

// Under g_lock.
bool InstallHandler() {
    struct sigaction ours = {};
    ours.sa_sigaction = OnBusError;
    ours.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESTART;
    sigemptyset(&ours.sa_mask);
    return sigaction(SIGBUS, &ours, &g_previous) == 0;
}

// Under g_lock: back to the handling before ours, unless someone replaced ours meanwhile.
void RemoveHandler() {
    struct sigaction current = {};
    if (sigaction(SIGBUS, nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) &&
        current.sa_sigaction == OnBusError)
        sigaction(SIGBUS, &g_previous, nullptr);
}

ViewSlot* SlotOf(LPCVOID view) {
    const uintptr_t begin = reinterpret_cast<uintptr_t>(view);
    for (ViewSlot& slot : g_slots)
        if (slot.used && slot.begin.load(std::memory_order_relaxed) == begin)
            return &slot;
    return nullptr;
}

} // namespace
} // namespace tlx::win32

using namespace tlx::win32;

LPCVOID MapFileView(HANDLE hFile, ULONGLONG* lpLength) {
    if (lpLength)
        *lpLength = 0;
    struct stat st;
    auto file = HandleAs<FileObject>(hFile);
    if (!file)
        return nullptr;
    if (file->isDirectory || !(file->access & (GENERIC_READ | GENERIC_ALL | FILE_READ_DATA))) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    if (fstat(file->fd, &st) != 0) {
        FailErrno();
        return nullptr;
    }
    if (!S_ISREG(st.st_mode) || st.st_size <= 0 || uint64_t(st.st_size) > SIZE_MAX / 2) {
        SetLastError(ERROR_FILE_INVALID);
        return nullptr;
    }
    const size_t length = size_t(st.st_size);
    std::lock_guard<std::mutex> guard(g_lock);
    ViewSlot* slot = nullptr;
    for (ViewSlot& candidate : g_slots)
        if (!candidate.used) {
            slot = &candidate;
            break;
        }
    if (!slot) {
        SetLastError(ERROR_TOO_MANY_OPEN_FILES);
        return nullptr;
    }
    if (g_mapped == 0) {
        g_pageSize.store(uintptr_t(sysconf(_SC_PAGESIZE)), std::memory_order_relaxed);
        if (!InstallHandler()) {
            FailErrno();
            return nullptr;
        }
    }
    void* view = mmap(nullptr, length, PROT_READ, MAP_SHARED, file->fd, 0);
    if (view == MAP_FAILED) {
        FailErrno();
        if (g_mapped == 0)
            RemoveHandler();
        return nullptr;
    }
    madvise(view, length, MADV_SEQUENTIAL); // a hint: read ahead far, and let read pages go first
    const uintptr_t page = g_pageSize.load(std::memory_order_relaxed);
    const uintptr_t begin = reinterpret_cast<uintptr_t>(view);
    slot->used = true;
    slot->cut.store(false, std::memory_order_relaxed);
    SetRange(*slot, begin, begin + (length + page - 1) / page * page);
    ++g_mapped;
    if (lpLength)
        *lpLength = length;
    return view;
}

BOOL IsFileViewCut(LPCVOID view) {
    std::lock_guard<std::mutex> guard(g_lock);
    const ViewSlot* slot = SlotOf(view);
    return slot && slot->cut.load(std::memory_order_acquire);
}

BOOL UnmapFileView(LPCVOID view) {
    std::lock_guard<std::mutex> guard(g_lock);
    ViewSlot* slot = SlotOf(view);
    if (!slot)
        return Fail(ERROR_INVALID_ADDRESS);
    const uintptr_t begin = slot->begin.load(std::memory_order_relaxed);
    const uintptr_t end = slot->end.load(std::memory_order_relaxed);
    SetRange(*slot, 0, 0);
    slot->used = false;
    const bool unmapped = munmap(reinterpret_cast<void*>(begin), end - begin) == 0;
    if (--g_mapped == 0)
        RemoveHandler();
    return unmapped ? TRUE : FailErrno();
}
