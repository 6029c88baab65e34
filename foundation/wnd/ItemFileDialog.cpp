/*
 * Asks for a path with the Open or Save dialog, then loads or saves the item there; Cancel returns
 * before the file step.
 */
#include "foundation/ItemFile.h"
#include "foundation/wnd/FileDialogs.h"

bool SaveOrOpenItemFile(iArchiveItem* item, bool open, const CString& filter, const CString& header,
                        const CString& defaultExtension) {
    xFilePath path;
    if (open ? !path.ShowOpenDialog(filter) : !path.ShowSaveDialog(filter, defaultExtension))
        return false;
    return (open ? OpenItemFile(item, path.GetPath(), header) : SaveItemFile(item, path.GetPath(), header)) != FALSE;
}
