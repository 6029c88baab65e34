/*
 * Starts a child with posix_spawn, optionally reads its standard output through a pipe, and
 * collects its exit status. A successful Start sets the pid, the running flag and the pipe's read
 * end, which the other methods work from. The running flag means "not collected yet": whichever of
 * Running, Wait, Stop or Detach sees the end first clears it, and later calls answer from the
 * stored exit. ReadLine depends only on the pipe and its buffer, so lines can still be read after
 * the child has been collected.
 */
#include "platform/win32/ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace tlx::win32 {
namespace {

// The file actions that give the child one of its standard streams.
void AddStream(posix_spawn_file_actions_t& actions, int target, ChildStream stream, int fd, int captureEnd) {
    switch (stream) {
    case ChildStream::Null:
        posix_spawn_file_actions_addopen(&actions, target, "/dev/null", target == 0 ? O_RDONLY : O_WRONLY, 0);
        break;
    case ChildStream::Inherit:
        break;
    case ChildStream::Descriptor:
        posix_spawn_file_actions_adddup2(&actions, fd, target);
        break;
    case ChildStream::Capture:
    case ChildStream::Merge:
        posix_spawn_file_actions_adddup2(&actions, captureEnd, target);
        break;
    }
}

} // namespace

ChildProcess::~ChildProcess() {
    if (m_running && !m_detached)
        Stop();
    if (m_readEnd >= 0)
        close(m_readEnd);
}

bool ChildProcess::Start(const std::vector<std::string>& argv, const ChildOptions& options) {
    // The pid is never reset, so one object starts at most one child, while a failed start may be
    // tried again.
    if (argv.empty() || m_pid > 0) {
        m_startError = EINVAL;
        return false;
    }
    const bool capture = options.output == ChildStream::Capture;
    // Capture and Merge need the pipe's write end, which exists only when the output is captured;
    // any other combination is refused before anything is opened.
    if ((options.input == ChildStream::Capture || options.input == ChildStream::Merge ||
         options.output == ChildStream::Merge || options.errors == ChildStream::Capture ||
         (options.errors == ChildStream::Merge && !capture))) {
        m_startError = EINVAL;
        return false;
    }
    int ends[2] = {-1, -1};
    if (capture && pipe2(ends, O_CLOEXEC) != 0) {
        m_startError = errno;
        return false;
    }
    // The pointers refer to the strings in argv, which must stay unchanged until the spawn call
    // returns.
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // File actions run in the order they are added: the streams are duplicated first, because
    // their source descriptors may be among those closed from 3 upwards.
    AddStream(actions, STDIN_FILENO, options.input, options.inputFd, ends[1]);
    AddStream(actions, STDOUT_FILENO, options.output, options.outputFd, ends[1]);
    AddStream(actions, STDERR_FILENO, options.errors, options.errorsFd, ends[1]);
    // Nothing else of ours reaches the child: a program that waits on its descriptors with select()
    // fails once they number beyond its set size, and an inherited pipe end keeps a reader waiting.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    if (!options.folder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, options.folder.c_str());

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, options.defaultSignals ? options.defaultSignals : &all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    const std::string& file = options.program.empty() ? argv[0] : options.program;
    char* const* environment = options.environment ? options.environment : environ;
    pid_t pid = -1;
    // The spawn functions return the error number itself rather than setting errno.
    const int failed = options.searchPath
                           ? posix_spawnp(&pid, file.c_str(), &actions, &attributes, args.data(), environment)
                           : posix_spawn(&pid, file.c_str(), &actions, &attributes, args.data(), environment);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // While this side held a write end, the reader would never see the end of the output.
    if (capture)
        close(ends[1]);
    if (failed != 0) {
        if (capture)
            close(ends[0]);
        m_startError = failed;
        return false;
    }
    m_pid = pid;
    m_running = true;
    m_readEnd = ends[0];
    m_exit = ChildExit{ChildExit::Unknown, 0};
    return true;
}

void ChildProcess::Collected(int status) {
    m_running = false;
    if (WIFEXITED(status))
        m_exit = ChildExit{ChildExit::Exited, WEXITSTATUS(status)};
    else if (WIFSIGNALED(status))
        m_exit = ChildExit{ChildExit::Signalled, WTERMSIG(status)};
}

bool ChildProcess::Running() {
    if (!m_running)
        return false;
    int status = 0;
    pid_t r;
    // With WNOHANG, 0 means the child has not ended yet.
    while ((r = waitpid(m_pid, &status, WNOHANG)) < 0 && errno == EINTR) {
    }
    if (r == 0)
        return true;
    if (r == m_pid)
        Collected(status);
    else
        m_running = false; // collected elsewhere: how it ended is not known
    return false;
}

ChildExit ChildProcess::Wait() {
    // A captured child blocks once the pipe is full, so its output has to be read before waiting
    // here.
    if (m_running) {
        int status = 0;
        pid_t r;
        while ((r = waitpid(m_pid, &status, 0)) < 0 && errno == EINTR) {
        }
        if (r == m_pid)
            Collected(status);
        else
            m_running = false;
    }
    return m_exit;
}

void ChildProcess::Signal(int signal) const {
    // After collection the system may give the pid to another process, so nothing is sent then.
    if (m_running)
        ::kill(m_pid, signal);
}

ChildExit ChildProcess::Stop() {
    // Running() first collects a child that has already ended, which keeps its real exit code.
    if (Running())
        ::kill(m_pid, SIGKILL);
    return Wait();
}

void ChildProcess::Detach() {
    if (!m_running || m_detached)
        return;
    m_detached = true;
    if (!Running())
        return;
    // From here only the thread waits for this pid; the object no longer signals or collects it,
    // and its exit stays Unknown.
    m_running = false;
    const pid_t running = m_pid;
    std::thread([running] {
        while (waitpid(running, nullptr, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

ChildProcess::ReadResult ChildProcess::ReadLine(std::string& line, Lines lines, int timeoutMs) {
    // In Text mode "a\r\nb\n" gives "a", then an empty piece between the two end characters, which
    // is skipped, then "b".
    const char* ends = lines == Lines::Text ? "\r\n" : "\n";
    for (;;) {
        size_t end;
        while ((end = m_buffered.find_first_of(ends)) != std::string::npos) {
            line.assign(m_buffered, 0, end);
            m_buffered.erase(0, end + 1);
            if (!line.empty())
                return GotLine;
        }
        if (m_outputEnded || m_readEnd < 0) {
            if (lines == Lines::Text && !m_buffered.empty()) {
                // The swap leaves the caller's old text in the buffer, hence the clear; the next
                // call then returns Ended.
                line.swap(m_buffered);
                m_buffered.clear();
                return GotLine;
            }
            m_buffered.clear();
            return Ended;
        }
        pollfd p{m_readEnd, POLLIN, 0};
        const int ready = poll(&p, 1, timeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0)
            return TimedOut;
        char chunk[4096];
        const ssize_t n = read(m_readEnd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        // A read error counts as the end of the output, just as 0 bytes does; what is already
        // buffered is still handled above.
        if (n <= 0)
            m_outputEnded = true;
        else
            m_buffered.append(chunk, static_cast<size_t>(n));
    }
}

ChildExit RunChild(const std::vector<std::string>& argv, const ChildOptions& options) {
    ChildProcess child;
    if (!child.Start(argv, options))
        return ChildExit{};
    return child.Wait();
}

} // namespace tlx::win32
