// The one question before a conversion writes over files that exist.
#pragma once

#include "platform/mfc/CString.h"

#include <functional>
#include <vector>

// Asks once, naming every file in the form the user knows (Linux paths), whether the existing files
// may be overwritten, in a box over `owner` (null: the active window); true when there are none or the
// user agrees, false when the user keeps them. The box is the one `ask` shows when given (the program's
// own, or a test's answer), else the system's message box.
using OverwriteAsk = std::function<int(HWND owner, const CString& text, UINT type)>;
bool MayOverwrite(const std::vector<CString>& existing, HWND owner, const OverwriteAsk& ask = {});
