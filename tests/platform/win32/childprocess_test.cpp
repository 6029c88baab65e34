/*
 * Runs real shell commands and small tools through ChildProcess and checks what comes back: the
 * output lines, the way the child ended and its code. One loop takes a table of cases: it starts
 * the child, acts on it if the case says so, reads lines until the stream ends and then waits.
 * After each case waitpid must find nothing left to collect. A second test covers programs that
 * cannot be started and a child still running when its object is destroyed. The parent carries a
 * stray descriptor and altered signal settings, so a child that inherited them would give a
 * different result.
 */
#include "platform/win32/ChildProcess.h"
#include "TempFolder.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using tlx::win32::ChildExit;
using tlx::win32::ChildOptions;
using tlx::win32::ChildProcess;
using tlx::win32::ChildStream;

namespace {

// The number is used twice, as the target of dup2 and in the shell loop that looks for open
// descriptors. dup2 closes whatever had that number before, so it must be one the test program
// does not use.
constexpr int kStrayFd = 100; // a descriptor of ours without close-on-exec

// This program ignores SIGINT and blocks SIGUSR1 while it lives, as a program may; a child must not
// inherit either.
class ParentSignalState {
public:
    // Each call saves the old setting while it replaces it, for the destructor to put back.
    // Ignored signals and the signal mask both survive exec, so a child has them too unless
    // starting it resets them.
    ParentSignalState() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGINT, &ignore, &m_int);
        sigset_t usr1;
        sigemptyset(&usr1);
        sigaddset(&usr1, SIGUSR1);
        pthread_sigmask(SIG_BLOCK, &usr1, &m_mask);
    }
    // SIG_SETMASK puts back the whole saved mask instead of unblocking SIGUSR1, which may have
    // been blocked before. The mask belongs to the thread, so the object must end on the thread
    // that made it.
    ~ParentSignalState() {
        sigaction(SIGINT, &m_int, nullptr);
        pthread_sigmask(SIG_SETMASK, &m_mask, nullptr);
    }

private:
    struct sigaction m_int {};
    sigset_t m_mask;
};

// Searching along the path lets the cases name tools such as sh and printf without their folders.
ChildOptions Captured(ChildStream errors = ChildStream::Null) {
    ChildOptions options;
    options.output = ChildStream::Capture;
    options.errors = errors;
    options.searchPath = true;
    return options;
}

// One child to run and what must come of it. An empty act does nothing, and code is not compared
// when how is Unknown.
struct Case {
    const char* name;
    std::vector<std::string> argv;
    ChildOptions options;
    std::function<void(ChildProcess&)> act; // done while the child runs
    ChildExit::How how;
    int code;
    std::vector<std::string> lines; // its standard output
    ChildProcess::Lines reading = ChildProcess::Lines::Text;
};

} // namespace

TEST(ChildProcess, StartsReportsAndEndsChildren) {
    TempFolder tmp;
    const std::string inputFile = tmp.path() + "/input.txt";
    std::ofstream(inputFile) << "from the file\n";
    // Close-on-exec keeps this descriptor away from the children, except where a case hands it
    // over as standard input.
    const int input = open(inputFile.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(input, 0);
    ASSERT_EQ(dup2(open("/dev/null", O_RDONLY), kStrayFd), kStrayFd);
    ParentSignalState parentSignals;

    // An inherited descriptor shares its read position with ours, so a second case reading this
    // input would start at the end of the file.
    ChildOptions inFolder = Captured();
    inFolder.folder = tmp.path();
    inFolder.input = ChildStream::Descriptor;
    inFolder.inputFd = input;
    ChildOptions named = Captured();
    named.searchPath = false;
    named.program = "/bin/sh";

    // In the two "survived" cases an inherited setting would make the kill do nothing or leave the
    // signal pending; the shell would then echo and exit normally, which fails both the end and
    // the lines. printf uses its format again for each further argument, so the empty last one
    // shows as [].
    const std::vector<Case> cases = {
        {"arguments reach the child as they are",
         {"printf", "[%s]\\n", "a b", "\"quoted\" 'too'", "-n", "--flag=x y", "$HOME;rm *", ""},
         Captured(),
         nullptr,
         ChildExit::Exited,
         0,
         {"[a b]", "[\"quoted\" 'too']", "[-n]", "[--flag=x y]", "[$HOME;rm *]", "[]"}},
        {"the program file apart from argv[0]",
         {"shown-name", "-c", "echo \"$0\""},
         named,
         nullptr,
         ChildExit::Exited,
         0,
         {"shown-name"}},
        {"an exit code", {"sh", "-c", "exit 7"}, Captured(), nullptr, ChildExit::Exited, 7, {}},
        {"a signal ends it", {"sh", "-c", "kill -TERM $$"}, Captured(), nullptr, ChildExit::Signalled, SIGTERM, {}},
        {"a signal this program ignores",
         {"sh", "-c", "kill -INT $$; echo survived"},
         Captured(),
         nullptr,
         ChildExit::Signalled,
         SIGINT,
         {}},
        {"a signal this program blocks",
         {"sh", "-c", "kill -USR1 $$; echo survived"},
         Captured(),
         nullptr,
         ChildExit::Signalled,
         SIGUSR1,
         {}},
        {"a stop ends it at once",
         {"sleep", "1000"},
         Captured(),
         [](ChildProcess& child) { EXPECT_EQ(child.Stop().how, ChildExit::Signalled); },
         ChildExit::Signalled,
         SIGKILL,
         {}},
        {"a signal sent to it",
         {"sleep", "1000"},
         Captured(),
         [](ChildProcess& child) { child.Signal(SIGTERM); },
         ChildExit::Signalled,
         SIGTERM,
         {}},
        {"collected elsewhere: not read as a success",
         {"sh", "-c", "exit 0"},
         Captured(),
         [](ChildProcess& child) { waitpid(child.Pid(), nullptr, 0); },
         ChildExit::Unknown,
         0,
         {}},
        {"no descriptor of ours but its streams",
         {"sh", "-c",
          "for fd in 3 4 5 " + std::to_string(kStrayFd) +
              "; do [ -e /proc/$$/fd/$fd ] && echo $fd; done; "
              "echo checked"},
         Captured(),
         nullptr,
         ChildExit::Exited,
         0,
         {"checked"}},
        {"standard error merged into the output",
         {"sh", "-c", "echo out; echo err >&2"},
         Captured(ChildStream::Merge),
         nullptr,
         ChildExit::Exited,
         0,
         {"out", "err"}},
        {"standard error left out",
         {"sh", "-c", "echo out; echo err >&2"},
         Captured(),
         nullptr,
         ChildExit::Exited,
         0,
         {"out"}},
        {"input and working folder",
         {"sh", "-c", "pwd; cat"},
         inFolder,
         nullptr,
         ChildExit::Exited,
         0,
         {tmp.path(), "from the file"}},
        {"text lines end at a carriage return too",
         {"printf", "1%%\\r2%%\\n\\nlast"},
         Captured(),
         nullptr,
         ChildExit::Exited,
         0,
         {"1%", "2%", "last"}},
        {"protocol lines end at a line feed only",
         {"printf", "a\\rb\\n\\ncut"},
         Captured(),
         nullptr,
         ChildExit::Exited,
         0,
         {"a\rb"},
         ChildProcess::Lines::Protocol},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChildProcess child;
        ASSERT_TRUE(child.Start(c.argv, c.options)) << child.StartError();
        const pid_t pid = child.Pid();
        if (c.act)
            c.act(child);
        std::vector<std::string> lines;
        std::string line;
        ChildProcess::ReadResult read;
        // Anything but a line ends the loop, and the check after it accepts only Ended. Text
        // reading skips the blank line in "1%\r2%\n\nlast" and still returns "last", which has no
        // line end. Protocol reading of "a\rb\n\ncut" gives only "a\rb": the blank line and the
        // unfinished "cut" are dropped.
        while ((read = child.ReadLine(line, c.reading, 30000)) == ChildProcess::GotLine)
            lines.push_back(line);
        EXPECT_EQ(read, ChildProcess::Ended);
        // The output is drained first, so that no child is waited for while it is stuck writing.
        const ChildExit exit = child.Wait();
        EXPECT_EQ(exit.how, c.how);
        // Where the case's own waitpid took the status, there is no code left to compare.
        if (c.how != ChildExit::Unknown) {
            EXPECT_EQ(exit.code, c.code);
        }
        EXPECT_FALSE(exit.Succeeded() && c.how != ChildExit::Exited);
        EXPECT_EQ(lines, c.lines);
        EXPECT_FALSE(child.Running());
        // Collected: no zombie is left.
        EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), -1);
        // A zombie would have made waitpid return its pid, and a child still running would have
        // given 0.
        EXPECT_EQ(errno, ECHILD);
    }
    close(kStrayFd);
    close(input);
}

TEST(ChildProcess, MissingProgramsAndChildrenLeftRunning) {
    ChildProcess missing;
    // A program that is not there is reported by Start itself with its errno value, not as a child
    // that ran and exited with some code.
    EXPECT_FALSE(missing.Start({"/nowhere/no-such-program"}));
    EXPECT_EQ(missing.StartError(), ENOENT);
    ChildOptions alongPath;
    alongPath.searchPath = true;
    EXPECT_EQ(tlx::win32::RunChild({"no-such-program-anywhere"}, alongPath).how, ChildExit::NotStarted);
    EXPECT_TRUE(tlx::win32::RunChild({"true"}, alongPath).Succeeded());

    // A child that goes out of scope still running is ended and collected.
    pid_t pid;
    {
        // The pid is copied out because the object is gone when it is checked. A sleep of 1000
        // seconds cannot have ended by itself by then.
        ChildProcess child;
        ASSERT_TRUE(child.Start({"sleep", "1000"}, alongPath));
        pid = child.Pid();
    }
    EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}
