// The engine's former log names, forwarded to ConvertLog until every caller writes through it.
#pragma once

namespace convertlog {
// ConvertLog has to be declared before this header is read, as it includes nothing itself. The
// count is that of the shared object, not a separate one.
inline unsigned ErrorCount() {
    return ConvertLog.ErrorCount();
}
template <typename... Args> void Info(const char* format, const Args&... args) {
    ConvertLog.Info(format, args...);
}
template <typename... Args> void Warning(const char* format, const Args&... args) {
    ConvertLog.Warning(format, args...);
}
template <typename... Args> void Error(const char* format, const Args&... args) {
    ConvertLog.Error(format, args...);
}
// Arguments are forwarded by reference with their own types, so a CString the caller does not cast
// reaches ConvertLog as a CString.
template <typename... Args> void ErrorText(unsigned id, const char* english, const Args&... args) {
    ConvertLog.ErrorText(id, english, args...);
}
template <typename... Args> void WarningText(unsigned id, const char* english, const Args&... args) {
    ConvertLog.WarningText(id, english, args...);
}
inline void OutputUnwritable(const char* userPath, DWORD error) {
    LogOutputUnwritable(userPath, error);
}
inline void FolderUnwritable(LPCSTR path, DWORD error) {
    LogFolderUnwritable(path, error);
}
inline bool IsWriteFailure(DWORD error) {
    // The leading :: is needed: without it the name would find this wrapper and call itself
    // without end.
    return ::IsWriteFailure(error);
}
inline void ErrorRes(unsigned id, const char* argument) {
    ConvertLog.ErrorRes(id, argument);
}
inline void WarningRes(unsigned id, const char* argument) {
    ConvertLog.WarningRes(id, argument);
}
} // namespace convertlog
