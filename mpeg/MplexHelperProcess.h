// The helper program of one mux run: started with an argument vector (never through a shell),
// its standard output read line by line through a readEnd, stopped on request or ended.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace mpdx {

class MplexHelperProcess {
public:
    MplexHelperProcess() = default;
    // Ends a helper that is still running and collects it.
    ~MplexHelperProcess();
    MplexHelperProcess(const MplexHelperProcess&) = delete;
    MplexHelperProcess& operator=(const MplexHelperProcess&) = delete;

    // Starts program with arguments (argv[0] is the program); its standard input is empty, its
    // standard output the readEnd, its standard error the program's own. False when it cannot start.
    bool start(const std::string& program, const std::vector<std::string>& arguments);

    enum ReadResult { GotLine, TimedOut, Ended };
    // The next whole line (without its line feed), waiting at most timeoutMs.
    ReadResult readLine(std::string& line, int timeoutMs);

    // Asks the helper to stop (it ends after its last whole sector).
    void requestStop();
    // Ends the helper at once.
    void kill();
    // Waits for the end: the exit code, or -1 when it ended by a signal.
    int wait();

private:
    pid_t pid = -1;
    int readEnd = -1;
    std::string buffered;
    bool ended = false;
};

} // namespace mpdx
