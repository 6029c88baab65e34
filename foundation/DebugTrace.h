// The program-wide debug trace: lines tagged with category bits and a level, written to the
// debugger's output, the console (standard output) or an appended log file, as configured in the
// local machine's registry under SOFTWARE\DebugOvra\<module name> and SOFTWARE\DebugOvra\GLOBAL.
//
// Any thread may write. No lock is taken: each line is built in the caller's own buffer and
// handed to the output with one write call, so lines never mix within a line.
#pragma once

#include "platform/win32/WinTypes.h"

#include <cstdarg>

// Category bits.
#define DBG_TIMING 0x01
#define DBG_TRACE 0x02
#define DBG_MEMORY 0x04
#define DBG_LOCKING 0x08
#define DBG_ERROR 0x10
#define DBG_CUSTOM1 0x20

// Sets the trace up once per process for the module (its file name starts every line); later
// calls do nothing. Runs on the user-interface thread during start-up, before other threads.
void DbgInitialize(HMODULE module);
// False when the mask has none of the six category bits; true for level 0; otherwise true when
// one of the masked categories is configured at the level or higher.
bool DbgLevelEnabled(DWORD mask, DWORD level);
// One printf-style line when DbgLevelEnabled(mask, level). Texts of outside origin go in as an
// argument of "%s", never as the format. A line whose text ends in a backslash gets no line
// break (the backslash is dropped), so the next line continues it.
void DbgWrite(DWORD mask, DWORD level, const char* format, ...);
void DbgWriteV(DWORD mask, DWORD level, const char* format, va_list args);
// DbgWrite in the category TRACE.
void DbgTrace(DWORD level, const char* format, ...);

namespace tlx::trace {
// Back to the state before DbgInitialize (levels 0, no module name, no clock, the debugger as
// output), closing a log file. For tests only: no other thread may be writing.
void ResetForTesting();
} // namespace tlx::trace
