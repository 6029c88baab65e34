/*
 * Passes log lines from any thread to the one installed receiver, or counts them and sends them to
 * the debugger output when there is none. WriteLogF formats through WriteLogV, which ends in
 * WriteLog. WriteLog picks the receiver and counts itself in under the lock, then calls the
 * receiver with the lock released. Replacing or removing a receiver waits on those counts.
 */
#include "platform/win32/LogSink.h"

#include "platform/win32/Modules.h"

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>

namespace tlx {

namespace {

// The lock guards the receiver and both counters; idle is signalled whenever a call leaves a
// receiver.
struct Sink {
    std::mutex lock;
    std::condition_variable idle;
    iLogReceiver* receiver = nullptr;
    int inside = 0; // calls inside a receiver, on all threads
    uint64_t unreceived = 0;
};

Sink& TheSink() {
    static Sink* sink = new Sink; // never destroyed: lines written during exit still find it
    return *sink;
}

// Calls of this thread inside a receiver (a receiver that writes, or replaces itself).
thread_local int t_inside = 0;

const char* const kLevelNames[] = {"debug", "info", "warning", "error"};

} // namespace

iLogReceiver* SetLogReceiver(iLogReceiver* receiver) {
    Sink& sink = TheSink();
    std::unique_lock<std::mutex> guard(sink.lock);
    iLogReceiver* replaced = sink.receiver;
    sink.receiver = receiver;
    // Waits until only this thread's own calls remain. Waiting for zero would hang a receiver that
    // replaces itself. The wait releases the lock, so running calls can finish.
    sink.idle.wait(guard, [&] { return sink.inside == t_inside; });
    return replaced;
}

bool RemoveLogReceiver(iLogReceiver* receiver) {
    Sink& sink = TheSink();
    std::unique_lock<std::mutex> guard(sink.lock);
    if (!receiver || sink.receiver != receiver)
        return false;
    sink.receiver = nullptr;
    sink.idle.wait(guard, [&] { return sink.inside == t_inside; });
    return true;
}

bool LogReceiverInstalled() {
    Sink& sink = TheSink();
    std::lock_guard<std::mutex> guard(sink.lock);
    return sink.receiver != nullptr;
}

bool WriteLog(const char* component, LogLevel level, const char* text) {
    const LogLine line{component ? component : "", level, text ? text : ""};
    Sink& sink = TheSink();
    iLogReceiver* receiver;
    {
        std::lock_guard<std::mutex> guard(sink.lock);
        receiver = sink.receiver;
        // Counting under the lock that also reads the pointer leaves no gap in which the receiver
        // could be replaced and destroyed before the call.
        if (receiver)
            ++sink.inside;
        else
            ++sink.unreceived;
    }
    if (!receiver) {
        // The mask keeps the index within the four names whatever value was cast to LogLevel.
        const std::string shown = std::string("[") + line.component + "] " + kLevelNames[static_cast<int>(level) & 3] +
                                  ": " + line.text + "\n";
        OutputDebugString(shown.c_str());
        return false;
    }
    // Leaves the receiver's count even when the receiver throws.
    struct Inside {
        Sink& sink;
        explicit Inside(Sink& sink) : sink(sink) { ++t_inside; }
        ~Inside() {
            --t_inside;
            {
                std::lock_guard<std::mutex> guard(sink.lock);
                --sink.inside;
            }
            sink.idle.notify_all();
        }
    } inside(sink);
    receiver->Receive(line);
    return true;
}

bool WriteLogV(const char* component, LogLevel level, const char* format, va_list args) {
    char text[1024];
    // A longer text is cut to 1023 characters plus the zero, and is still written.
    std::vsnprintf(text, sizeof text, format ? format : "", args);
    return WriteLog(component, level, text);
}

bool WriteLogF(const char* component, LogLevel level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const bool received = WriteLogV(component, level, format, args);
    va_end(args);
    return received;
}

uint64_t UnreceivedLogLines() {
    Sink& sink = TheSink();
    std::lock_guard<std::mutex> guard(sink.lock);
    return sink.unreceived;
}

} // namespace tlx
