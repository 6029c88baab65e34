// One DV capture through dvgrab: the capture goes into a private folder beside the requested file
// (so that its name is unique and nothing of the user's is touched), and only a finished, non-empty
// capture is moved to the requested path, which is never overwritten.
#pragma once

#include "platform/win32/ChildProcess.h"

#include <string>

namespace maker {

// The capture program's exit code when no DV device is connected (0: a capture was written; any
// other code: nothing was captured).
constexpr int kCaptureExitNoDevice = 3;

class DvCapture {
public:
    // The program that captures (looked up on PATH).
    static const char* const kProgram;

    DvCapture() = default;
    DvCapture(const DvCapture&) = delete;
    DvCapture& operator=(const DvCapture&) = delete;
    ~DvCapture();

    // Starts capturing for `target`. `fromStdin`: the DV stream comes from this process's standard
    // input instead of a FireWire device. False (with `Error()`) when the target exists, no device
    // is there, or the program cannot start.
    bool Start(const std::string& target, bool fromStdin);
    // Asks the capture to end; dvgrab then closes its file properly.
    void Stop();
    bool Running();
    // Waits for the end, moves the capture to the target and cleans up: 0 when the target now
    // holds a non-empty capture, else 1 (no file is left at the target then).
    int Finish();
    const std::string& Error() const { return m_error; }

private:
    std::string m_target, m_folder, m_error;
    tlx::win32::ChildProcess m_child;
    bool m_capturing = false; // started, not finished yet
};

// True when a FireWire device node is present.
bool HasDvDevice();

} // namespace maker
