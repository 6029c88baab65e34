// The conversion engine's log lines: written through the one log sink with the component "convert";
// the program's receiver turns them into its log's entries.
#pragma once

#include "platform/mfc/ComponentLog.h"
#include "platform/mfc/CString.h"

inline constinit ComponentLog ConvertLog{"convert"};

// "The output file cannot be written: <system's cause> (<path>)": the cause first, as a long name
// would push it out of the log's line.
void LogOutputUnwritable(const char* userPath, DWORD error);
// "The film cannot be written into the folder <folder>: <system's cause>", the folder of `path` (a
// file of the output beside its destination) in Linux form.
void LogFolderUnwritable(LPCSTR path, DWORD error);
// Whether the error (a system error, or one carried in an HRESULT) is a destination that takes no
// more: a full or read-only disk, a file larger than the file system takes.
bool IsWriteFailure(DWORD error);
