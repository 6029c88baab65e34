/*
 * Runs the dialog on a temporary path object, so the caller's text is written only after a choice.
 */
#include "foundation/wnd/ShellHelpers.h"

#include "foundation/xFilePath.h"

bool BrowseForFolder(CString& folder, LPCSTR title, bool hideNewFolder) {
    xFilePath chosen(folder);
    if (!chosen.BrowseForFolder(title, hideNewFolder))
        return false;
    folder = chosen.GetPath();
    return true;
}
