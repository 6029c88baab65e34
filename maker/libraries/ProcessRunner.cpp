/*
 * Starts a child process with its error output merged into the captured output and hands the lines
 * to the caller until the output ends. Run is RunWatched without a goOn, and SystemRunner shares
 * one runner that keeps no state between runs.
 */
#include "maker/libraries/ProcessRunner.h"

#include "platform/win32/ChildProcess.h"

#include <csignal>

namespace maker {
namespace {

using tlx::win32::ChildExit;
using tlx::win32::ChildOptions;
using tlx::win32::ChildProcess;
using tlx::win32::ChildStream;

class PosixRunner : public iProcessRunner {
public:
    int Run(const std::vector<std::string>& argv, const std::function<bool(const std::string&)>& onLine) override {
        return RunWatched(argv, onLine, nullptr);
    }
    int RunWatched(const std::vector<std::string>& argv, const std::function<bool(const std::string&)>& onLine,
                   const std::function<bool()>& goOn) override {
        ChildOptions options;
        options.output = ChildStream::Capture;
        options.errors = ChildStream::Merge;
        options.searchPath = true;
        ChildProcess tool;
        if (argv.empty() || !tool.Start(argv, options))
            return -1;
        bool stopped = false;
        std::string line;
        for (;;) {
            // The 100 ms limit is set only when goOn exists, because a read that times out is
            // answered by calling it.
            const ChildProcess::ReadResult read = tool.ReadLine(line, ChildProcess::Lines::Text, goOn ? 100 : -1);
            if (read == ChildProcess::Ended)
                break;
            const bool more = read == ChildProcess::GotLine ? onLine(line) : goOn();
            // SIGTERM is sent once; reading then continues to the end of the output, with later
            // answers ignored.
            if (!stopped && !more) {
                stopped = true;
                tool.Signal(SIGTERM);
            }
        }
        const ChildExit exit = tool.Wait();
        // A stopped tool counts as stopped even if it exits with status 0.
        if (stopped || exit.how != ChildExit::Exited)
            return -2;
        return exit.code;
    }
};

} // namespace

iProcessRunner& SystemRunner() {
    static PosixRunner runner;
    return runner;
}

} // namespace maker
