#include "foundation/DebugTrace.h"

#include "platform/mfc/CString.h"
#include "platform/win32/FileApi.h"
#include "platform/win32/Modules.h"
#include "platform/win32/Profile.h"
#include "platform/win32/Registry.h"
#include "platform/win32/ShellPath.h"
#include "platform/win32/SyncApi.h"
#include "platform/win32/TimeApi.h"

#include <cstdio>
#include <string>

namespace {

const char* const kCategoryNames[6] = {"TIMING", "TRACE", "MEMORY", "LOCKING", "ERROR", "CUSTOM1"};
const size_t kLineBuffer = 1024;

enum class Output { Debugger, Console, File };

// Program-wide state, written only by DbgInitialize (before other threads exist). Constant
// initialised and without destructor, so static objects may trace while they are built and
// destroyed.
struct TraceState {
    bool initialised = false;
    char module[MAX_PATH + 1] = "";
    DWORD levels[6] = {0, 0, 0, 0, 0, 0};
    DWORD timeout = 0xFFFFFFFF;
    Output output = Output::Debugger;
    HANDLE file = nullptr; // the log file, when the output is one
    bool consoleMade = false;
    DWORD (*clock)() = nullptr;
    DWORD start = 0;
};

constinit TraceState g_trace;

void CloseOutput() {
    if (g_trace.file)
        CloseHandle(g_trace.file);
    g_trace.file = nullptr;
    g_trace.output = Output::Debugger;
}

void Emit(const char* text, size_t length) {
    switch (g_trace.output) {
    case Output::File: {
        DWORD written = 0;
        WriteFile(g_trace.file, text, static_cast<DWORD>(length), &written, nullptr);
        break;
    }
    case Output::Console:
        std::fwrite(text, 1, length, stdout);
        std::fflush(stdout);
        break;
    case Output::Debugger:
        OutputDebugString(text);
        break;
    }
}

bool EqualsNoCase(const char* a, const char* b) {
    return CString(a).CompareNoCase(b) == 0;
}

// Reads a DWORD value, creating it with `fallback` when it is missing or of another type.
bool ReadOrCreateDword(HKEY key, const char* name, DWORD fallback, DWORD& out) {
    DWORD type = 0;
    DWORD value = 0;
    DWORD size = sizeof(value);
    if (RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size) == ERROR_SUCCESS &&
        type == REG_DWORD && size == sizeof(value)) {
        out = value;
        return true;
    }
    out = fallback;
    if (RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&fallback), sizeof(fallback)) !=
        ERROR_SUCCESS)
        DbgWrite(DBG_ERROR, 0, "Could not create subkey %s", name);
    return false;
}

void LoadLevels(HKEY key) {
    for (int i = 0; i < 6; ++i) {
        DWORD value = 0;
        ReadOrCreateDword(key, kCategoryNames[i], 0, value);
        if (value > g_trace.levels[i])
            g_trace.levels[i] = value;
    }
    ReadOrCreateDword(key, "TIMEOUT", 0xFFFFFFFF, g_trace.timeout);
}

void OpenOutput(HKEY key) {
    char target[260 + 1] = "";
    DWORD type = 0;
    DWORD size = 260;
    LONG rc = RegQueryValueEx(key, "LogToFile", nullptr, &type, reinterpret_cast<LPBYTE>(target), &size);
    if (rc == ERROR_SUCCESS && type == REG_SZ) {
        target[size < 260 ? size : 260] = 0;
    } else {
        target[0] = 0;
        // A path too long for the buffer is left as the user wrote it; the debugger takes the lines.
        if (rc != ERROR_MORE_DATA || type != REG_SZ)
            RegSetValueEx(key, "LogToFile", 0, REG_SZ, reinterpret_cast<const BYTE*>(""), 1);
    }
    CloseOutput();
    if (!target[0])
        return;
    if (EqualsNoCase(target, "Console")) {
        // The program's console is its standard output; the window title has no place there.
        g_trace.consoleMade = true;
        g_trace.output = Output::Console;
        return;
    }
    if (EqualsNoCase(target, "Debug") || EqualsNoCase(target, "Debugger") || EqualsNoCase(target, "Deb"))
        return;
    // Opened for appending only, so lines written from several threads all land at the end.
    HANDLE file = CreateFile(target, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        std::string message = std::string(g_trace.module) + " - Could not open Logfile" + target + "\r\n\r\n";
        OutputDebugString(message.c_str());
        return;
    }
    g_trace.file = file;
    g_trace.output = Output::File;
    SYSTEMTIME now;
    GetLocalTime(&now);
    char date[32];
    char time[32];
    std::snprintf(date, sizeof date, "%02u/%02u/%02u", now.wMonth, now.wDay, now.wYear % 100u);
    std::snprintf(time, sizeof time, "%02u:%02u:%02u", now.wHour, now.wMinute, now.wSecond);
    std::string banner =
        AfxFormat("\r\n\r\n%s =====DbgInitialize()===== %s - %s   %s", g_trace.module, date, time, "") + "\r\n\r\n";
    Emit(banner.data(), banner.size());
}

DWORD MonotonicMilliseconds() {
    return timeGetTime();
}

} // namespace

void DbgInitialize(HMODULE module) {
    if (g_trace.initialised)
        return;
    g_trace.initialised = true;
    char path[MAX_PATH + 1] = "";
    GetModuleFileName(module, path, MAX_PATH);
    std::snprintf(g_trace.module, sizeof(g_trace.module), "%s", PathFindFileName(path));
    // "BreakOnLoad" asks a developer's debugger to stop here; no debugger is attached on this
    // platform, so the request is read and left alone.
    (void)GetProfileInt(g_trace.module, "BreakOnLoad", 0);

    HKEY key = nullptr;
    std::string moduleKey = std::string("SOFTWARE\\DebugOvra\\") + g_trace.module;
    if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, moduleKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                       nullptr, &key, nullptr) != ERROR_SUCCESS) {
        DbgWrite(DBG_ERROR, 0, "Could not access module key");
    } else {
        OpenOutput(key);
        LoadLevels(key);
        RegCloseKey(key);
    }
    if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\DebugOvra\\GLOBAL", 0, nullptr, REG_OPTION_NON_VOLATILE,
                       KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS) {
        DbgWrite(DBG_ERROR, 0, "Could not access GLOBAL module key");
        return;
    }
    LoadLevels(key);
    RegCloseKey(key);
    g_trace.clock = &MonotonicMilliseconds;
    g_trace.start = g_trace.clock();
}

bool DbgLevelEnabled(DWORD mask, DWORD level) {
    if ((mask & 0x3F) == 0)
        return false;
    if (level == 0)
        return true;
    for (int i = 0; i < 6; ++i)
        if ((mask & (1u << i)) && g_trace.levels[i] >= level)
            return true;
    return false;
}

void DbgWriteV(DWORD mask, DWORD level, const char* format, va_list args) {
    if (!DbgLevelEnabled(mask, level))
        return;
    std::string line = g_trace.module;
    if (g_trace.clock)
        line += AfxFormat("(tid %x) %8d : ", GetCurrentThreadId(), static_cast<int>(g_trace.clock() - g_trace.start));
    else
        line += AfxFormat("(tid %x) : ", GetCurrentThreadId());
    line += AfxFormatV(format, args);
    // The line with its CR LF and the terminating zero fits the line buffer.
    if (line.size() > kLineBuffer - 3)
        line.resize(kLineBuffer - 3);
    if (!line.empty() && line.back() == '\\')
        line.pop_back();
    else
        line += "\r\n";
    Emit(line.c_str(), line.size());
}

void DbgWrite(DWORD mask, DWORD level, const char* format, ...) {
    if (!DbgLevelEnabled(mask, level))
        return;
    va_list args;
    va_start(args, format);
    DbgWriteV(mask, level, format, args);
    va_end(args);
}

void DbgTrace(DWORD level, const char* format, ...) {
    if (!DbgLevelEnabled(DBG_TRACE, level))
        return;
    va_list args;
    va_start(args, format);
    DbgWriteV(DBG_TRACE, level, format, args);
    va_end(args);
}

namespace tlx::trace {
void ResetForTesting() {
    CloseOutput();
    g_trace = TraceState();
}
} // namespace tlx::trace
