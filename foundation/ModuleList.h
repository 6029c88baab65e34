// The modules loaded into a process, for diagnostics.
#pragma once

#include "platform/mfc/CStringList.h"
#include "platform/win32/WinTypes.h"

// Fills `out` with the full paths of the process's modules (0: this process) as the user finds them
// (Linux form, letter case kept), sorted by byte comparison; with details 1 each is replaced by its ModuleLine. True
// when at least one module was listed.
bool ListProcessModules(DWORD processId, CStringList& out, int details);
// path TAB last-modification date ("%y%b%d", "?" when unknown) TAB FileVersion TAB.
bool ModuleLine(LPCSTR path, CString& out);
