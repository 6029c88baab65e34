// iConvertModule: the batch conversion as the application sees it. The application creates it once at
// start-up, stores it in the state file (section "ConvertModule"), hands it dropped files, binds the
// conversion page's list view to its tracks, routes the page's commands to its command target and
// asks it before the main window closes.
#pragma once

#include "foundation/iArchive.h"
#include "foundation/xDisplayItems.h"

#include "platform/mfc/CStringArray.h"
#include "platform/mfc/wnd/AfxWin.h"

class iConvertModule : public iArchiveItem {
public:
    using iArchiveItem::Serialize;
    // Probes each path and appends the ones that can be converted; null paths ask with the multi-select
    // open-file dialog. `clear` empties the list first. 0 when there was no path.
    virtual int AddFiles(const CStringArray* paths, bool clear) = 0;
    // The stream form on a framework archive.
    virtual void Serialize(CArchive& ar) = 0;
    virtual CCmdTarget* GetCmdTarget() = 0;
    // The track list for the page's list view.
    virtual xDisplayItems* GetDisplayItems() = 0;
    // The conversion page: owner of the track menu, target of the control-state refreshes.
    virtual void SetOwnerWindow(HWND owner) = 0;
    // The encoding-options dialog on the profile, then every track recomputed.
    virtual void EditOptions() = 0;
    // Deletes the module.
    virtual void Release() = 0;
    // Asks and stops a running batch; true when nothing runs any more (false: the user kept it).
    virtual bool Cancel() = 0;
};

struct ConvertModuleServices;

// Creates the module with the program's services; null when there is no memory.
iConvertModule* CreateConvertModule(const ConvertModuleServices& program);
