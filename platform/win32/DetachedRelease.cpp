#include "platform/win32/DetachedRelease.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tlx::win32 {
namespace {

// Closes every descriptor but `a` and `b` (a < b).
void CloseAllBut(int a, int b) {
    if (a > 0)
        close_range(0, unsigned(a) - 1, 0);
    if (b > a + 1)
        close_range(unsigned(a) + 1, unsigned(b) - 1, 0);
    close_range(unsigned(b) + 1, ~0u, 0);
}

} // namespace

void ReleaseDetached(int fd, Detached what) {
    // The gate holds the grandchild back until this process has let go of the file, so that the
    // grandchild's end is the last.
    int gate[2];
    if (fd < 0 || pipe2(gate, O_CLOEXEC) != 0) {
        if (fd >= 0) {
            if (what == Detached::DropCache)
                posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
            close(fd);
        }
        return;
    }
    // Without the fork handlers of the libraries: the children make only system calls. The child
    // ends at once, so the grandchild belongs to the system, which reaps it; this process waits
    // for nothing but the child's end.
    const pid_t child = _Fork();
    if (child == 0) {
        if (_Fork() == 0) {
            CloseAllBut(fd < gate[0] ? fd : gate[0], fd < gate[0] ? gate[0] : fd);
            if (what == Detached::DropCache)
                posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
            char byte;
            while (read(gate[0], &byte, 1) < 0 && errno == EINTR) {
            }
            _exit(0); // its end lets go of the file's last reference
        }
        _exit(0);
    }
    if (child > 0)
        while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
    else if (what == Detached::DropCache)
        posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    close(fd);
    close(gate[1]); // opens the gate
    close(gate[0]);
}

} // namespace tlx::win32
