// Input files that another process is still writing. A read at their end waits for more bytes
// until a descriptor (the helper's standard input) reaches its end, which says that every input
// is complete; a stop request ends the wait.
#pragma once

#include <csignal>
#include <string>

namespace mpdx {

class GrowingInputs {
public:
    // `complete`: the descriptor whose end says the inputs are complete; `stop`: set from a signal
    // handler; `stopped` is called when it is set during a wait.
    GrowingInputs(int complete, const volatile sig_atomic_t& stop, void (*stopped)());
    ~GrowingInputs();
    GrowingInputs(const GrowingInputs&) = delete;
    GrowingInputs& operator=(const GrowingInputs&) = delete;

    // Watches the file for new bytes; before its first read. False when it cannot be watched.
    bool watch(const std::string& path);
    // True once the inputs are complete: a read that finds no bytes after this said so is at the end.
    bool complete() const { return ended; }
    // Waits until a watched file changes or the inputs are complete.
    void wait();

private:
    // Reads what the completion descriptor holds; its end says the inputs are complete.
    void readComplete();
    // Gives a growing file a moment to grow further; returns early when the inputs complete.
    void linger();

    int completeFd;
    int notifyFd = -1;
    bool ended = false;
    const volatile sig_atomic_t& stop;
    void (*stopped)();
};

} // namespace mpdx
