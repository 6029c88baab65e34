// The virtual X server of a test program must not outlive a program that crashes: left behind, it
// holds the test run's output open and the run waits for it until killed.
#include "tests/support/XServer.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// What a pipe brings until its writers are gone; false when one still holds it after the wait.
bool ReadToTheEnd(int fd, std::chrono::seconds wait, std::string* text) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    char buffer[256];
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0)
            continue;
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n == 0)
            return true;
        if (n < 0)
            return false;
        text->append(buffer, static_cast<size_t>(n));
    }
    return false;
}

bool Answers(const std::string& display) {
    ::Display* x = XOpenDisplay(display.c_str());
    if (x)
        XCloseDisplay(x);
    return x != nullptr;
}

TEST(TestServer, EndsWithACrashedTestProgramAndLeavesItsOutputClosed) {
    if (!tlx::test::HaveProgram("Xvfb"))
        GTEST_SKIP() << "no Xvfb";
    int output[2], told[2];
    ASSERT_EQ(pipe2(output, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(told, O_CLOEXEC), 0);
    const pid_t program = fork();
    ASSERT_GE(program, 0);
    if (program == 0) {
        // The test program, its output a pipe of the run as under ctest: it starts its server and crashes.
        dup2(output[1], 1);
        dup2(output[1], 2);
        tlx::test::XServer server;
        const std::string display = server.Start(64, 48) && server.OwnServer() ? server.Display() : "";
        (void)!write(told[1], display.c_str(), display.size());
        kill(getpid(), SIGKILL);
    }
    close(output[1]);
    close(told[1]);
    std::string display, printed;
    const bool toldAll = ReadToTheEnd(told[0], std::chrono::seconds(30), &display);
    close(told[0]);
    int status = 0;
    waitpid(program, &status, 0);
    ASSERT_TRUE(toldAll && WIFSIGNALED(status));
    ASSERT_FALSE(display.empty()) << "the server did not start";

    EXPECT_TRUE(ReadToTheEnd(output[0], std::chrono::seconds(10), &printed)) << "the program's output is still held";
    close(output[0]);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (Answers(display) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(Answers(display)) << "the server of " << display << " outlived its program";
}

} // namespace
