// Programs the filters and the capture program run: always an argument vector, never a shell,
// looked up on PATH; standard input and output from given descriptors (-1: /dev/null).
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace maker {

// The child's process id, or -1 when it cannot be started.
pid_t StartProgram(const std::vector<std::string>& argv, int stdinFd = -1, int stdoutFd = -1);
// Waits for the child: its exit code, or -1 when it ended on a signal or cannot be waited for.
int WaitProgram(pid_t pid);
// StartProgram and WaitProgram in one.
int RunProgram(const std::vector<std::string>& argv, int stdinFd = -1, int stdoutFd = -1);

} // namespace maker
