/*
 * Runs one child process and hands its standard output over as lines. start() leaves the child's
 * pid and the read end of a pipe in the object; readLine() fills a buffer from that pipe and cuts
 * lines from it. The signalling methods and wait() act on the pid, which is -1 whenever there is
 * no child to collect. Before start(), readLine() reports Ended and wait() returns -1.
 */
#include "mpeg/MplexHelperProcess.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace mpdx {

MplexHelperProcess::~MplexHelperProcess() {
    // The kill comes first so that the wait cannot block on a helper with work left; the wait then
    // collects the child, so no zombie stays behind.
    if (pid > 0) {
        kill();
        wait();
    }
    if (readEnd >= 0)
        close(readEnd);
}

bool MplexHelperProcess::start(const std::string& program, const std::vector<std::string>& arguments) {
    int ends[2];
    // O_CLOEXEC keeps both pipe ends out of the started program; the copy that adddup2 makes on
    // standard output does not carry the flag and stays open there.
    if (pipe2(ends, O_CLOEXEC) != 0)
        return false;
    std::vector<char*> argv;
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    // The child starts with default signal handling, whatever this program has set.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // The signal mask is inherited, so an empty one is set: a SIGTERM blocked in the calling
    // thread would otherwise stay blocked in the child and requestStop() would have no effect.
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    const int failed = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copy of the write end must go, or read() would never see the end of the pipe
    // after the child exits.
    close(ends[1]);
    if (failed != 0) {
        pid = -1;
        close(ends[0]);
        return false;
    }
    readEnd = ends[0];
    return true;
}

MplexHelperProcess::ReadResult MplexHelperProcess::readLine(std::string& line, int timeoutMs) {
    for (;;) {
        // Buffered lines are served before ended is looked at, so lines that came in ahead of the
        // pipe's end are still delivered, one per call.
        const size_t end = buffered.find('\n');
        if (end != std::string::npos) {
            line.assign(buffered, 0, end);
            buffered.erase(0, end + 1);
            return GotLine;
        }
        if (ended || readEnd < 0)
            return Ended;
        pollfd p{readEnd, POLLIN, 0};
        const int ready = poll(&p, 1, timeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0)
            return TimedOut;
        char chunk[4096];
        const ssize_t n = read(readEnd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ended = true; // a last line without a line feed is dropped: the helper always ends its lines
            continue;
        }
        buffered.append(chunk, static_cast<size_t>(n));
    }
}

void MplexHelperProcess::requestStop() {
    if (pid > 0)
        ::kill(pid, SIGTERM);
}

void MplexHelperProcess::kill() {
    if (pid > 0)
        ::kill(pid, SIGKILL);
}

int MplexHelperProcess::wait() {
    if (pid <= 0)
        return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Once collected, the process number can be reused by the system; clearing it keeps a later
    // kill() or requestStop() from signalling a stranger.
    pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace mpdx
