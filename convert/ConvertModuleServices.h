// What the program gives the conversion module when it makes it: the windows and dialogs it opens,
// the options it reads, the disc archive its post action hands results to, the skin's part in the
// page's controls and the media layer's services. Each one is required: a reference the compiler
// asks for, or a function without which the module refuses to be made.
#pragma once

#include "convert/ConversionServices.h"
#include "disc/ArchiveMenu.h"

#include "platform/mfc/CString.h"
#include "platform/mfc/wnd/AfxWin.h"

#include <cstdint>
#include <functional>
#include <vector>

struct ArchiveJob;
class CDVDSource;
class tlxCompressProfile;
class tlxConvertTrack;

// The program's options as the conversion reads them.
struct ConvertOptions {
    CString movieFolder;
    CString imageFolder;
    CString tempFolder;
    bool deleteTempFiles = false;
    bool overwriteFiles = false;
};

struct ConvertModuleServices {
    // What its conversion runs take (multiplex window, compressors, graphs, the skin's background);
    // the background switch is required here.
    ConversionServices conversion;

    // The options as they stand at the call (the user may change them between two batches).
    std::function<ConvertOptions()> options{};
    // The start-menu editor of the title menu.
    tlxArchiveMenu::MenuDialog startMenu{};
    // The options dialog (destination folders).
    std::function<void()> editDestinationOptions{};
    // The encoding-options dialog on the profile; true when it was changed.
    std::function<bool(tlxCompressProfile& profile)> editProfile{};
    // The track editor a click on a track's thumbnail runs; true when it changed the track.
    std::function<bool(tlxConvertTrack& track)> editTrack{};
    // A message box over the owner window: the button chosen (IDOK, IDCANCEL, IDYES, IDNO).
    std::function<int(HWND owner, const CString& text, UINT type)> ask{};
    // The multi-select open dialog: the chosen files (none on Cancel).
    std::function<std::vector<CString>()> chooseFiles{};
    // The DVD title selection: 0 when chosen (source, VIDEO_TS folder and the title's VOB files).
    std::function<int(CDVDSource& source, CString& folder, std::vector<CString>& vobs, int format)> selectDvdTitle{};
    // Hands one disc's results to the disc archive.
    std::function<bool(ArchiveJob& job)> archive{};
    // Asks the archive's running work to stop (true), or withdraws the request (false).
    std::function<void(bool stop)> stopArchive{};
    // Free bytes on the drive of the root; negative when it cannot be read.
    std::function<int64_t(const CString& root)> freeSpace{};
    // The folder holding the DV capture program.
    std::function<CString()> programFolder{};
    // The skin's part in a command or state request of the conversion page.
    std::function<void(CCmdTarget* target, UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info)> skinCommand{};
};

// The name of the first function the record lacks; null when it has every one.
const char* MissingConvertService(const ConvertModuleServices& services);
