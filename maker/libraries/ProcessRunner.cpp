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
        ChildOptions options;
        options.output = ChildStream::Capture;
        options.errors = ChildStream::Merge;
        options.searchPath = true;
        ChildProcess tool;
        if (argv.empty() || !tool.Start(argv, options))
            return -1;
        bool stopped = false;
        std::string line;
        while (tool.ReadLine(line, ChildProcess::Lines::Text) == ChildProcess::GotLine) {
            if (!stopped && !onLine(line)) {
                stopped = true;
                tool.Signal(SIGTERM);
            }
        }
        const ChildExit exit = tool.Wait();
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
