// Asking for files and folders, and accepting files dropped on windows. The dialog operations of
// xFilePath are declared with the class; these are the free helpers.
#pragma once

#include "foundation/xFilePath.h"

#include "platform/user/ShellApi.h"

// The platform's Open (open true) or Save dialog, explorer style, with the '|'-separated filter; the
// chosen full path, kept in one program-wide text the next call overwrites; null on Cancel.
const char* BrowseForFile(LPCSTR filter, bool open, LPCSTR defaultExtension);
// BrowseForFile with the filter text of the string-table entry.
const char* BrowseForFileById(UINT filterId, bool open, LPCSTR defaultExtension);

// Makes the window accept dropped files that pass the filter (null or empty: every file) and tell the
// listener; registering again changes only filter and listener. The window leaves the registry when it
// is destroyed. Callers pass -1 as the last argument, which changes nothing. Always true.
bool RegisterDropTarget(HWND window, xFilePath::DropNotify* listener, LPCSTR filter, int reserved = -1);
// Appends the dropped files that pass the filter to out, in drop order. Always true.
BOOL CollectDroppedFiles(HDROP drop, xArray<xFilePath, LPCSTR>& out, LPCSTR filter);
// Whether the window is in the drop-target registry.
bool IsDropTarget(HWND window);

// Asks for a file with the Save or Open dialog and saves the item there or loads it from there (with the
// header word as the file's first line when not empty); false on Cancel or failure.
bool SaveOrOpenItemFile(iArchiveItem* item, bool open, const CString& filter, const CString& header,
                        const CString& defaultExtension);
