// The one question before a conversion writes over files that exist.
#pragma once

#include "platform/mfc/CString.h"

#include <vector>

// Asks once, naming every file in the form the user knows (Linux paths), whether the existing files
// may be overwritten, in a box over `owner` (null: the active window); true when there are none or the
// user agrees, false when the user keeps them.
bool MayOverwrite(const std::vector<CString>& existing, HWND owner);
