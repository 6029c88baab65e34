/*
 * Starts a program with posix_spawnp and collects its exit code. StartProgram sets up the child's
 * three standard descriptors and closes the rest, WaitProgram reaps the child, and RunProgram
 * chains the two, so a failed start passes through as -1.
 */
#include "maker/libraries/ChildProcess.h"

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace maker {

pid_t StartProgram(const std::vector<std::string>& argv, int stdinFd, int stdoutFd) {
    if (argv.empty())
        return -1;
    // The pointers refer to argv's own strings, which outlive the spawn call; the null added below
    // ends the vector.
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdinFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, stdinFd, 0);
    else
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (stdoutFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // Error output is discarded whatever descriptors the caller passes.
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // Nothing else of ours reaches the child: a program that waits on its descriptors with
    // select() fails once they number beyond its set size.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

int WaitProgram(pid_t pid) {
    // waitpid takes -1 and 0 as "some other child", so a failed start must stop here.
    if (pid <= 0)
        return -1;
    int status = 0;
    // A signal handled by this process only interrupts the wait, which is then repeated.
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int RunProgram(const std::vector<std::string>& argv, int stdinFd, int stdoutFd) {
    return WaitProgram(StartProgram(argv, stdinFd, stdoutFd));
}

} // namespace maker
