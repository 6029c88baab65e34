// One DV capture through dvgrab: the capture goes into a private folder beside the requested file
// (so that its name is unique and nothing of the user's is touched), and only a finished, non-empty
// capture is moved to the requested path, which is never overwritten.
#pragma once

#include "platform/win32/ChildProcess.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>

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
    // Also ends a capture from standard input that holds all its input but does not end by itself
    // (dvgrab can miss the end of its input and wait for ever).
    bool Running();
    // Waits for the end, moves the capture to the target and cleans up: 0 when the target now
    // holds a non-empty capture, else 1 (no file is left at the target then).
    int Finish();
    const std::string& Error() const { return m_error; }

private:
    // Copies this process's standard input into the capture's pipe, counting what it copied.
    void Pump(int pipeEnd);
    // The bytes in the largest file of the private folder.
    uintmax_t CapturedBytes() const;

    std::string m_target, m_folder, m_error;
    tlx::win32::ChildProcess m_child;
    bool m_capturing = false; // started, not finished yet
    std::thread m_pump;
    std::atomic<bool> m_pumpStop{false}, m_inputEnded{false};
    std::atomic<uintmax_t> m_fed{0};
    std::optional<std::chrono::steady_clock::time_point> m_heldAllSince;
};

// True when a FireWire device node is present.
bool HasDvDevice();

} // namespace maker
