/*
 * Builds the log lines for output that cannot be written and tells errors of a full, read-only or
 * size-limited destination from the rest.
 */
#include "convert/ConvertLog.h"

#include "foundation/OutputFile.h"
#include "foundation/xFilePath.h"
#include "platform/win32/UserPaths.h"
#include "platform/win32/WinError.h"

namespace {
constexpr UINT kOutputUnwritableText = 5131;
constexpr UINT kFolderUnwritableText = 5183;

// A system error wrapped in an HRESULT has 0x8007 in its high word: 0x80070070 becomes 0x70,
// ERROR_DISK_FULL. Other values pass unchanged.
DWORD SystemError(DWORD error) {
    return (error & 0xFFFF0000u) == 0x80070000u ? error & 0xFFFFu : error;
}
} // namespace

void LogOutputUnwritable(const char* userPath, DWORD error) {
    const CString text =
        WithSystemError(ResourceFormat(kOutputUnwritableText, "The output file cannot be written"), error);
    ConvertLog.Error("%s (%s)", static_cast<LPCSTR>(text), userPath);
}

void LogFolderUnwritable(LPCSTR path, DWORD error) {
    const std::string file = UserPathFromSystem(path ? path : "");
    const size_t cut = file.find_last_of('/');
    // "/film.mpg" gives "/", since cutting at 0 would leave an empty name; a path without a slash
    // is shown whole.
    const std::string folder = cut == std::string::npos ? file : cut == 0 ? "/" : file.substr(0, cut);
    CString cause;
    // An error the system has no text for is still named, by its full code.
    if (!GetSystemErrorText(SystemError(error), cause))
        cause.Format("0x%08X", static_cast<unsigned>(error));
    CString text;
    text.Format(ResourceFormat(kFolderUnwritableText, "The film cannot be written into the folder %s: %s"),
                folder.c_str(), static_cast<LPCSTR>(cause));
    ConvertLog.Error("%s", static_cast<LPCSTR>(text));
}

bool IsWriteFailure(DWORD error) {
    switch (SystemError(error)) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_WRITE_PROTECT:
    case ERROR_FILE_TOO_LARGE:
        return true;
    default:
        return false;
    }
}
