// The one sink for log lines of every layer: a line is a component tag ("media", "mux", "burn", ...),
// a level and a text, as FFmpeg's av_log takes its component from the context. The program installs
// one receiver (its log), which decides where each component's lines are shown; every layer writes
// through WriteLog and keeps no log slot of its own.
//
// Threads: any thread may write. A receiver is called on the writing thread. SetLogReceiver returns
// only once no other thread is inside the receiver it replaces, so the replaced one may then be
// destroyed; a receiver may write further lines and may replace itself.
//
// Without a receiver a line is not received: it is counted (UnreceivedLogLines) and written to the
// debugger's output (OutputDebugString) as "[component] level: text", then dropped.
#pragma once

#include <cstdarg>
#include <cstdint>

namespace tlx {

enum class LogLevel { Debug, Info, Warning, Error };

struct LogLine {
    const char* component; // never null
    LogLevel level;
    const char* text; // never null, without a line end
};

class iLogReceiver {
public:
    virtual ~iLogReceiver() = default;
    virtual void Receive(const LogLine& line) = 0;
};

// Installs the receiver (null: none) and returns the one it replaces.
iLogReceiver* SetLogReceiver(iLogReceiver* receiver);
// Removes the receiver when it is the one installed (as SetLogReceiver(nullptr) does); false, and
// nothing changed, when another one is.
bool RemoveLogReceiver(iLogReceiver* receiver);
// True while a receiver is installed: a writer may skip formatting a line no one receives.
bool LogReceiverInstalled();

// Hands one line to the receiver; false when there is none. Null texts are written as empty ones.
bool WriteLog(const char* component, LogLevel level, const char* text);
// printf-style; the text is cut at 1023 characters.
bool WriteLogF(const char* component, LogLevel level, const char* format, ...) __attribute__((format(printf, 3, 4)));
bool WriteLogV(const char* component, LogLevel level, const char* format, va_list args);

// The lines written while no receiver was installed, since the process started.
uint64_t UnreceivedLogLines();

} // namespace tlx
