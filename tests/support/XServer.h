// A virtual X server for screen tests, the command-line X tools they drive it with, and the server's
// screenshots (xwd's window dump format) read back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <sys/types.h>

namespace tlx::test {

// Whether a program is found on PATH.
bool HaveProgram(const char* name);

// Runs a program with arguments (no shell) and waits; its exit code, or -1 when it could not run.
int RunProgram(const std::vector<std::string>& args);
// Starts a program without waiting (-1 when it could not start); ProgramExited tells when it is done.
pid_t StartProgram(const std::vector<std::string>& args);
bool ProgramExited(pid_t pid, int* exitCode);

// Starts Xvfb on a display number the server picks itself and waits until it accepts connections; when
// Xvfb is missing, an existing DISPLAY is used instead.  DISPLAY names the server for this process.
// With TLX_TEST_WINDOW_MANAGER naming a program (a window manager), that program is started on the
// server too, and Start waits until it has taken the screen over; without it the server has none.
class XServer {
public:
    XServer() = default;
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;
    ~XServer() { Stop(); }
    bool Start(int width, int height);
    void Stop();
    const std::string& Display() const { return display_; }
    bool OwnServer() const { return pid_ > 0; }

private:
    bool StartWindowManager(const std::string& program);

    pid_t pid_ = -1;
    pid_t windowManager_ = -1;
    std::string display_;
};

// The root window's pixels as 0x00RRGGBB, rows top-down.
struct Screenshot {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Takes a screenshot of the server's root window with xwd; false when xwd fails or its file is not a
// true-colour dump.
bool TakeScreenshot(const std::string& display, const std::string& workFile, Screenshot* out);

// Reads an xwd dump (big-endian header, true-colour pixels in 24 or 32-bit units, either byte order).
bool ReadXwd(const std::vector<unsigned char>& file, Screenshot* out);

} // namespace tlx::test
