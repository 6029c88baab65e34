// Runs a companion tool (vcdxbuild, cdrdao) with an argument vector, never through a shell, and
// hands each line of its merged output (lines end at CR or LF) to the caller as it arrives.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace maker {

class iProcessRunner {
public:
    // A false answer from onLine stops the tool (it is killed). Returns the tool's exit status,
    // -1 when it could not be started, -2 when it was stopped or ended by a signal.
    virtual int Run(const std::vector<std::string>& argv, const std::function<bool(const std::string&)>& onLine) = 0;
    // As Run; `goOn` is also asked at least every 100 ms while the tool says nothing (a burner's lead-in
    // can take a minute), and a false answer stops the tool as one of onLine does.
    virtual int RunWatched(const std::vector<std::string>& argv, const std::function<bool(const std::string&)>& onLine,
                           const std::function<bool()>& goOn) {
        (void)goOn;
        return Run(argv, onLine);
    }
    virtual ~iProcessRunner() = default;
};

// The runner that really starts the tool, found along PATH (the tools are system programs).
iProcessRunner& SystemRunner();

} // namespace maker
