// The burner lists' entry for writing the image into a file instead of onto a disc: the burning
// library takes such a file as a drive of its own ("stdio:" and the file's path, as the user sees it).
#pragma once

#include "platform/mfc/CString.h"

// Whether the burner is a file target.
bool IsFileTarget(const CString& burner);
// Asks for the file with the Save dialog; its burner text ("stdio:<path>"), empty on Cancel.
CString AskFileTarget();
// What a burner list shows for the burner: a file target as "Image file: <path>", a drive as named.
CString BurnerDisplayText(const CString& burner);
// The list's entry that asks for a file.
CString FileTargetEntryText();
