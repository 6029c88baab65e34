// iEditModule: the cutter as the application sees it: stored in the state file, a command target,
// and the list model of its cut list for the cutter page.
#pragma once

#include "foundation/xDisplayItems.h"

#include "platform/mfc/wnd/AfxWin.h"

class iEditModule : public iArchiveItem {
public:
    virtual CCmdTarget* GetCmdTarget() = 0;
    virtual xDisplayItems* GetDisplayItems() = 0;
    // Deletes the cutter.
    virtual void Release() = 0;
};
