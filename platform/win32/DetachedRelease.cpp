#include "platform/win32/DetachedRelease.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sched.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tlx::win32 {
namespace {

// The file's last holder is a process that shares this one's memory rather than a copy of it: a
// fork copied a conversion's page tables, and each later write to a page the conversion had touched
// faulted once more (4 % of the processor time of a DVD conversion over an earlier output). As
// posix_spawn does with its child, a starter sharing the memory runs while this thread waits for its
// end; it makes the holder and ends, so that the holder belongs to the system, which reaps it. Both
// run on the stacks of a slot of their own and make system calls only: the holder runs beside this
// process's threads, with the thread data of the thread that made it. A slot is free again as soon
// as its holder has left the memory, before the file is let go of.
constexpr size_t kStackSize = 32 * 1024;
constexpr int kSlots = 8;

// Zero at the program's start (no code runs to make the slots, and their pages are touched only when
// used); each field is set before its slot's processes are made.
struct Slot {
    // Not 0 while the slot is taken: from its claim until its holder has left this process's
    // memory, when the kernel clears it (CLONE_CHILD_CLEARTID).
    std::atomic<pid_t> taken;
    int fd, gate;
    Detached what;
    pid_t holder; // what the starter made
    alignas(16) char starterStack[kStackSize];
    alignas(16) char holderStack[kStackSize];
};
static_assert(sizeof(std::atomic<pid_t>) == sizeof(pid_t), "the kernel clears the slot's mark as a pid_t");

constinit Slot g_slots[kSlots]{};

Slot* ClaimSlot() {
    for (Slot& slot : g_slots) {
        pid_t free = 0;
        if (slot.taken.compare_exchange_strong(free, -1, std::memory_order_acquire))
            return &slot;
    }
    return nullptr;
}

// Closes every descriptor but `a` and `b` (a < b).
__attribute__((no_sanitize("address"))) void CloseAllBut(int a, int b) {
    if (a > 0)
        syscall(SYS_close_range, 0u, unsigned(a) - 1, 0u);
    if (b > a + 1)
        syscall(SYS_close_range, unsigned(a) + 1, unsigned(b) - 1, 0u);
    syscall(SYS_close_range, unsigned(b) + 1, ~0u, 0u);
}

// With every signal blocked (the starter's mask), so no handler of this process runs in it and
// its read is never interrupted: no call sets errno, which is the making thread's.
__attribute__((no_sanitize("address"))) int Holder(void* data) {
    const Slot& slot = *static_cast<const Slot*>(data);
    CloseAllBut(slot.fd < slot.gate ? slot.fd : slot.gate, slot.fd < slot.gate ? slot.gate : slot.fd);
    if (slot.what == Detached::DropCache)
        posix_fadvise(slot.fd, 0, 0, POSIX_FADV_DONTNEED);
    char byte;
    syscall(SYS_read, slot.gate, &byte, 1); // the gate opens when the caller has let go of the file
    return 0;                               // its end lets go of the file's last reference
}

__attribute__((no_sanitize("address"))) int Starter(void* data) {
    Slot& slot = *static_cast<Slot*>(data);
    slot.holder = clone(Holder, slot.holderStack + kStackSize, CLONE_VM | CLONE_CHILD_CLEARTID | SIGCHLD, &slot,
                        nullptr, nullptr, reinterpret_cast<pid_t*>(&slot.taken));
    return 0;
}

// Makes the slot's holder; false where none could be made.
bool StartHolder(Slot& slot) {
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    const pid_t starter = clone(Starter, slot.starterStack + kStackSize, CLONE_VM | CLONE_VFORK | SIGCHLD, &slot);
    const int error = errno;
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    if (starter < 0) {
        errno = error;
        return false;
    }
    // The starter has ended (CLONE_VFORK): this only reaps it.
    while (waitpid(starter, nullptr, 0) < 0 && errno == EINTR) {
    }
    return slot.holder > 0;
}

} // namespace

void ReleaseDetached(int fd, Detached what) {
    if (fd < 0)
        return;
    // The gate holds the holder back until this process has let go of the file, so that the
    // holder's end is the last.
    int gate[2];
    const bool gated = pipe2(gate, O_CLOEXEC) == 0;
    Slot* slot = gated ? ClaimSlot() : nullptr;
    bool started = false;
    if (slot) {
        slot->fd = fd;
        slot->gate = gate[0];
        slot->what = what;
        slot->holder = -1;
        started = StartHolder(*slot);
        if (!started)
            slot->taken.store(0, std::memory_order_release);
    }
    if (!started && what == Detached::DropCache)
        posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED); // done here where no process can be made
    close(fd);
    if (gated) {
        close(gate[1]); // opens the gate
        close(gate[0]);
    }
}

} // namespace tlx::win32
