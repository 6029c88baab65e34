#include "maker/libraries/ProcessRunner.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace maker {
namespace {

class PosixRunner : public iProcessRunner {
public:
    int Run(const std::vector<std::string>& argv, const std::function<bool(const std::string&)>& onLine) override {
        if (argv.empty())
            return -1;
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0)
            return -1;
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, ends[1], STDERR_FILENO);
        pid_t pid = -1;
        const int failed = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(ends[1]);
        if (failed != 0) {
            close(ends[0]);
            return -1;
        }
        bool stopped = false;
        std::string pending;
        char chunk[4096];
        for (;;) {
            const ssize_t n = read(ends[0], chunk, sizeof chunk);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            for (ssize_t i = 0; i < n && !stopped; ++i) {
                if (chunk[i] != '\n' && chunk[i] != '\r') {
                    pending += chunk[i];
                    continue;
                }
                if (!pending.empty() && !onLine(pending)) {
                    stopped = true;
                    ::kill(pid, SIGTERM);
                }
                pending.clear();
            }
        }
        if (!pending.empty() && !stopped)
            onLine(pending);
        close(ends[0]);
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (stopped || !WIFEXITED(status))
            return -2;
        return WEXITSTATUS(status);
    }
};

} // namespace

iProcessRunner& SystemRunner() {
    static PosixRunner runner;
    return runner;
}

} // namespace maker
