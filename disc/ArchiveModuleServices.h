// What the disc archive takes from the program it runs in. The program fills one record and gives it
// to the archive module when it makes it; a test gives its own. Every service is needed: the module
// refuses a record that lacks one.
#pragma once

#include "disc/ArchiveMenu.h"
#include "disc/ArchiveProgress.h"
#include "disc/ArchiveTrack.h"
#include "disc/DiscLibraries.h"

#include "platform/mfc/CString.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class tlxArchiveModule;

// The folders the archive works in (the options' "ItemDir", "TempDir" and "ImageDir").
struct ArchiveFolders {
    CString itemDir, tempDir, imageDir;
    // The options' "Delete Temp Files": off keeps the DVD file set an image was mastered from.
    bool deleteTempFiles = true;
};

// The picture of a DVD title set: 16:9 or 4:3, its width and TV system; and, for a title converted into
// it, whether the disc's titles start with AC-3 sound: the title then keeps its own AC-3 as it is, with
// all its channels, where an encoded sound would be stereo.
struct ArchiveTitlePicture {
    bool wide = false;
    int width = 720;
    bool ntsc = false;
    bool ac3Sound = false;
};

struct ArchiveModuleServices {
    // Where the options keep the folders; read again before each use, as the user may change them.
    std::function<ArchiveFolders()> folders;
    // The progress window of one long run (it may answer null: the run goes on without a window).
    ArchiveProgressFactory progress;
    // The tracks' thumbnail grabber and edit dialog.
    ArchiveTrackServices tracks;
    // The start-menu dialog of the module's builder.
    tlxArchiveMenu::MenuDialog startMenu;
    // Multiplexes the VCD and SVCD start menus.
    std::optional<mpdx::Multiplexer> multiplexer;
    // The wizard dialogs and the UDF image dialog.
    std::function<void(tlxArchiveModule&)> wizard, udfDialog;
    // "Add Tracks": the multi-select open dialog for the project type.
    std::function<std::vector<CString>(int projectType)> chooseFiles;
    // Burns the image the current job made, with the options' burner.
    std::function<bool(tlxArchiveModule&)> burner;
    // Why a file cannot be used for a disc, naming it; empty when it can.
    std::function<CString(const char* path)> unusableCause;
    // The length of a media file in 100-ns units, 0 when unknown.
    std::function<int64_t(const char* path)> mediaLength;
    // Converts a title's file (with its separate sound file, or "") into a DVD program stream of the
    // disc's picture. False when it could not, the cause reported, or when the run's Stop (asked
    // through the last argument while it converts) ended it. Without it, a title of another picture
    // than the disc's first is refused with a message naming both.
    std::function<bool(const CString& file, const CString& audio, const CString& destination,
                       ArchiveTitlePicture picture, const std::function<bool()>& stopPressed)>
        fitTitle;
    // The VCD image and burning libraries.
    VcdLibraryLoader loadVcdLibrary;
    BurnLibraryLoader loadBurnLibrary;
};

// The name of the first service the record lacks; null when it has them all.
const char* MissingArchiveService(const ArchiveModuleServices& services);
