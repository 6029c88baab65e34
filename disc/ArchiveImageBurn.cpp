/*
 * Burns one disc image through a burning library loaded at run time and turns the library's result
 * into log entries and a bool. The image path is settled first, then the library is loaded, its
 * options record fetched, a burner chosen, the file to hand over checked, the record filled and
 * show called. Each library function used may be absent, so its pointer is tested before the call.
 * Both arguments are also outputs: the job's image replaces the module's path, and a burner found
 * here stays in the options.
 */
#include "disc/ArchiveImageBurn.h"

#include "disc/BurnLibrary.h"
#include "disc/DiscLog.h"
#include "foundation/FileHelpers.h"
#include "resources/resource.h"
#include "platform/win32/UserPaths.h"

#include <string>

namespace {

// Step 4: the options' burner, or the last capable drive the library reports, stored as the burner.
void ChooseDevice(BurnLibraryCalls& calls, BurnerChoice& options) {
    if (!options.burner.IsEmpty()) {
        DiscLog.Info("Burn Device Name = %s", static_cast<LPCSTR>(options.burner));
        return;
    }
    DiscLog.Warning("Warning! No Burn Device Name");
    if (!calls.getInformations) {
        DiscLog.ErrorRes(IDS_PROGRAM_ERROR, "Illegal Burning DLL");
        return;
    }
    DisquillInformation* information = nullptr;
    calls.getInformations(&information);
    // A null record or a null device table counts as no drives, so the loop is skipped.
    const int count = information && information->devices ? information->count : 0;
    // There is no break, so a later accepted drive replaces an earlier one: with drives 0 and 1
    // accepted and 2 refused, drive 1 is stored.
    for (int i = 0; i < count; ++i)
        if (const DisquillDevice* device = information->devices[i]; device && LogBurnDevice(*device))
            options.burner = BurnDeviceName(*device);
    if (options.burner.IsEmpty())
        DiscLog.Warning("Warning! Still No Burn Device Name");
}

} // namespace

bool BurnArchiveImage(ArchiveImageBurn& state, BurnerChoice& options) {
    if (!state.jobImage.IsEmpty())
        state.imagePath = state.jobImage;
    // A missing image is reported as it is: no other image is burnt in its place.
    if (state.imagePath.IsEmpty() || !FileExists(state.imagePath)) {
        DiscLog.ErrorRes(IDS_CANNOT_LOAD_IMAGE, UserPathFromSystem(static_cast<LPCSTR>(state.imagePath)).c_str());
        return false;
    }
    HMODULE library = LoadBurnDll();
    if (!library) {
        DiscLog.ErrorRes(IDS_CANNOT_FIND_BURN_DLL, UserPathFromSystem(static_cast<LPCSTR>(BurnLibraryPath())).c_str());
        return false;
    }
    BurnLibraryCalls calls(library);
    // Stays null when initOptions is absent or hands nothing back; the check before the file is
    // chosen ends the burn then.
    DisquillOptions* record = nullptr;
    if (calls.initOptions)
        calls.initOptions(&record);
    ChooseDevice(calls, options);
    if (calls.setUseInternal)
        calls.setUseInternal(options.useInternalDriver);
    else
        DiscLog.ErrorRes(IDS_PROGRAM_ERROR, "Illegal Burning DLL");
    if (!calls.show || !record) {
        DiscLog.Error("Internal Error: wrong burn dll");
        return false;
    }

    // VCD and SVCD images are cue/bin pairs: the library gets the cue sheet.
    CString file = state.imagePath;
    int mode = 0;
    if (state.projectType == 0 || state.projectType == 1) {
        mode = 2;
        // "disc.bin" loses its last four characters and becomes "disc.cue"; a name with neither
        // ending is refused below.
        if (PathEndsWith(file, ".bin"))
            file = file.Left(file.GetLength() - 4) + ".cue";
        if (!PathEndsWith(file, ".cue")) {
            DiscLog.ErrorText(IDS_VCD_IMAGE_BURNT_THROUGH_CUE, "A (S)VCD image is burnt through its cue sheet: %s",
                              UserPathFromSystem(static_cast<LPCSTR>(file)).c_str());
            return false;
        }
    }
    // Checked again because the name may have changed from the .bin found above to a .cue that
    // need not exist.
    if (!FileExists(file)) {
        DiscLog.ErrorRes(IDS_CANNOT_LOAD_IMAGE, UserPathFromSystem(static_cast<LPCSTR>(file)).c_str());
        return false;
    }
    std::string fileText(static_cast<LPCSTR>(file)), deviceText(static_cast<LPCSTR>(options.burner));
    DescribeImageBurn(*record, mode, fileText, deviceText, BurnLibraryLogLine);
    DiscLog.Info("Calling BurnDLL. Mode=%d, File = %s", mode, UserPathFromSystem(fileText).c_str());
    if (BurnLogEnabled()) {
        if (!calls.setLog) {
            DiscLog.InfoRes(IDS_CANNOT_LOAD_IMAGE);
            return false;
        }
        const CString logFile = BurnLogFile();
        calls.setLog(1, logFile);
    }
    // 0 is success and -2 the user's stop, logged as a warning only; both -2 and a failure return
    // false.
    const int32_t result = calls.show(record);
    if (result == -2) {
        DiscLog.WarningText(IDS_BURNING_STOPPED_USER, "Burning %s stopped by the user.",
                            UserPathFromSystem(fileText).c_str());
    } else if (result != 0) {
        // The cause in the message's first line: the user reads it there, not behind the log.
        const std::string cause = BurnFailureCause();
        DiscLog.ErrorText(IDS_BURNING_FAILED, "Burning %s failed%s%s", UserPathFromSystem(fileText).c_str(),
                          cause.empty() ? "" : ": ", cause.c_str());
    }
    return result == 0;
}
