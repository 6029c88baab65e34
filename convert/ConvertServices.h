// What the conversion engine takes from the program it runs in: the log, the options it reads, the
// options dialog, the disc archive and the skin's answer to the page's skinned controls. The program
// fills the record at start-up, before it makes the conversion module; tests put their own in.
#pragma once

#include "foundation/xLogger.h"

#include "platform/mfc/CString.h"
#include "platform/mfc/wnd/AfxWin.h"

#include <functional>

struct ArchiveJob;

// The program's options as the conversion reads them.
struct ConvertOptions {
    CString movieFolder;
    CString imageFolder;
    CString tempFolder;
    bool deleteTempFiles = false;
    bool overwriteFiles = false;
};

struct ConvertServices {
    // The program's log; nothing is written until there is one.
    xLogger* log = nullptr;
    // The options as they stand at the call (the user may change them between two batches).
    std::function<ConvertOptions()> options;
    // The options dialog (destination folders).
    std::function<void()> editOptions;
    // Hands one disc's results to the disc archive.
    std::function<bool(ArchiveJob& job)> archive;
    // The skin's part in a command or state request of the conversion page.
    std::function<void(CCmdTarget* target, UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info)> skinCommand;
};

// The record of the run (empty until the program fills it).
ConvertServices& TheConvertServices();
// The options of the record; all empty without a source.
ConvertOptions CurrentConvertOptions();
