// The one way this program starts another: an argument vector, never a shell; no descriptor of ours
// reaches the child but its standard streams; the child starts with default signal handling and an
// empty signal mask, whatever this program has set; its end is reported as it was (an exit code or
// the signal that ended it). CreateProcess, the companion tools and the helper programs all start here.
#pragma once

#include <csignal>
#include <string>
#include <sys/types.h>
#include <vector>

namespace tlx::win32 {

// What one of the child's standard streams is.
enum class ChildStream {
    Null,       // /dev/null
    Inherit,    // this program's own
    Descriptor, // the descriptor the options give
    Capture,    // standard output only: a pipe this side reads with ReadLine
    Merge,      // standard error only: the same pipe as a captured standard output
};

struct ChildOptions {
    ChildStream input = ChildStream::Null;
    ChildStream output = ChildStream::Null;
    ChildStream errors = ChildStream::Null;
    int inputFd = -1, outputFd = -1, errorsFd = -1; // for ChildStream::Descriptor
    // argv[0] is looked up along PATH (system tools); otherwise it is the program file itself.
    bool searchPath = false;
    // The program file when it is not argv[0] (argv[0] is then only what the child sees).
    std::string program = {};
    std::string folder = {};            // the working folder (Linux form); empty: ours
    char* const* environment = nullptr; // "name=value" texts ended by null; null: ours
    // The signals the child starts with at their default action; null: every one. Another signal this
    // program ignores stays ignored in the child (a file size limit it runs under, for one).
    const sigset_t* defaultSignals = nullptr;
};

// How a child ended.
struct ChildExit {
    enum How {
        NotStarted, // it could not be started
        Exited,     // it ended itself: `code` is its exit code
        Signalled,  // a signal ended it: `code` is the signal
        Unknown,    // it ended, but its status could not be collected
    };
    How how = NotStarted;
    int code = 0;
    bool Succeeded() const { return how == Exited && code == 0; }
};

class ChildProcess {
public:
    ChildProcess() = default;
    // A child still running is stopped and collected (unless Detach was called).
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts argv (not empty). False when it cannot start; StartError() then holds the errno value.
    bool Start(const std::vector<std::string>& argv, const ChildOptions& options = {});
    int StartError() const { return m_startError; }
    pid_t Pid() const { return m_pid; }

    // Does not block: true while the child runs; once it has ended, Exit() tells how.
    bool Running();
    // Waits for the end.
    ChildExit Wait();
    // Sends a signal to a child that has not been collected yet (async-signal-safe).
    void Signal(int signal) const;
    // Ends the child at once (SIGKILL) and collects it.
    ChildExit Stop();
    // The child runs on by itself; it is collected when it ends, never left as a zombie.
    void Detach();
    const ChildExit& Exit() const { return m_exit; }

    // Lines of a captured standard output.
    enum class Lines {
        Protocol, // ended by a line feed; a last line without one is cut short and dropped
        Text,     // ended by a line feed or a carriage return; a last line without either counts
    };
    enum ReadResult { GotLine, TimedOut, Ended };
    // The next non-empty line (without its end), waiting at most timeoutMs (-1: as long as it takes).
    ReadResult ReadLine(std::string& line, Lines lines, int timeoutMs = -1);

private:
    void Collected(int status);

    pid_t m_pid = -1;
    bool m_running = false;
    bool m_detached = false;
    int m_startError = 0;
    ChildExit m_exit;
    int m_readEnd = -1;
    bool m_outputEnded = false;
    std::string m_buffered;
};

// Starts argv and waits for its end.
ChildExit RunChild(const std::vector<std::string>& argv, const ChildOptions& options = {});

} // namespace tlx::win32
