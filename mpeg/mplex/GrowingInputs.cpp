#include "mpeg/mplex/GrowingInputs.h"

#include <cerrno>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace mpdx {

namespace {
// After a file grew, how long the wait lingers for more before the reads go on (unless the inputs
// are complete, which ends it at once): the writer adds a few KiB at a time, and waking for each
// cost the helper more than the library's reading of them.
constexpr int kLingerMs = 40;
} // namespace

GrowingInputs::GrowingInputs(int complete, const volatile sig_atomic_t& stop, void (*stopped)())
    : completeFd(complete), stop(stop), stopped(stopped) {
    notifyFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
}

GrowingInputs::~GrowingInputs() {
    if (notifyFd >= 0)
        close(notifyFd);
}

bool GrowingInputs::watch(const std::string& path) {
    return notifyFd >= 0 && inotify_add_watch(notifyFd, path.c_str(), IN_MODIFY | IN_CLOSE_WRITE) >= 0;
}

void GrowingInputs::wait() {
    pollfd fds[2] = {{notifyFd, POLLIN, 0}, {completeFd, POLLIN, 0}};
    for (;;) {
        if (stop)
            stopped();
        if (ended)
            return;
        // A signal ends the wait early (poll is never restarted), so a stop is seen at once.
        const int ready = poll(fds, 2, -1);
        if (ready < 0 && errno != EINTR)
            ended = true; // cannot wait: whatever is there is read as the whole input
        if (ready <= 0)
            continue;
        if (fds[1].revents)
            readComplete();
        if (fds[0].revents) {
            linger();
            // The events only wake this wait; every byte is read from the files themselves.
            alignas(inotify_event) char events[4096];
            while (read(notifyFd, events, sizeof events) > 0) {
            }
            return;
        }
    }
}

void GrowingInputs::readComplete() {
    char ignored[64];
    const ssize_t n = read(completeFd, ignored, sizeof ignored);
    if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN))
        ended = true;
}

void GrowingInputs::linger() {
    pollfd done = {completeFd, POLLIN, 0};
    if (!ended && !stop && poll(&done, 1, kLingerMs) > 0 && done.revents)
        readComplete();
}

} // namespace mpdx
