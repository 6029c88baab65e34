/*
 * Loads the plug-in library, looks up its two functions and finds the RealProducer folder that its
 * options dialog is given. LoadRealMediaPlugin does the work and leaves its results in file-wide
 * variables; ShowRealMediaOptions runs it before each dialog, so the function pointer is set by
 * the time it is called. RealMediaProgress is handed to the plug-in as its way back into the
 * program.
 */
#include "convert/RealMediaPlugin.h"

#include "convert/ConvertLog.h"
#include "foundation/wnd/dlgArchiveProgress.h"
#include "foundation/Settings.h"
#include "foundation/xFilePath.h"

#include "platform/win32/FileApi.h"
#include "platform/win32/Modules.h"

#include <cstdio>

const char kRealMediaPluginName[] = "xrealvid.dll";
const char* const kRealProducerKeys[2] = {"SOFTWARE\\RealNetworks\\RealProducer Basic\\10.0",
                                          "SOFTWARE\\RealNetworks\\Preferences"};

namespace {

Convert2RealMediaProc g_convert = nullptr;
CreateDialogWinProc g_createDialog = nullptr;
char g_installFolder[kRealProducerFolderSize] = "";

bool FileExists(const char* path) {
    const DWORD attributes = GetFileAttributes(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace

CString RealMediaPluginPath() {
    const CString path = ModulePath(CString("\\") + kRealMediaPluginName, false);
    // MAX_PATH counts the terminating zero, so 259 characters is the longest path accepted.
    return path.GetLength() < MAX_PATH ? path : CString();
}

int32_t LoadRealMediaPlugin() {
    const CString path = RealMediaPluginPath();
    static HMODULE module = nullptr; // loaded once, for the whole run
    if (!module && !path.IsEmpty())
        module = LoadLibrary(path);
    // After a failed load the handle stays null, so the next call tries again.
    if (!module)
        return 1;
    g_convert = reinterpret_cast<Convert2RealMediaProc>(GetProcAddress(module, "Convert2RealMedia"));
    g_createDialog = reinterpret_cast<CreateDialogWinProc>(GetProcAddress(module, "CreateDialogWin"));
    if (!g_convert || !g_createDialog)
        return 2;
    for (const char* key : kRealProducerKeys) {
        if (ReadSettingString(key, "InstallDirectory", g_installFolder, sizeof g_installFolder) != 0) {
            ConvertLog.Info("RealProducer not found.");
            continue;
        }
        // A folder whose writer path does not fit counts as one without the writer.
        char writer[MAX_PATH];
        const int length = std::snprintf(writer, sizeof writer, "%s\\plugins\\rmwrtr.dll", g_installFolder);
        // snprintf returns the length it needed, so a result of the buffer's size or more means a
        // cut path. The added text has 19 characters, so a folder of up to 240 fits.
        if (length > 0 && length < static_cast<int>(sizeof writer) && FileExists(writer)) {
            ConvertLog.Info("Real found: %s", key);
            return 0;
        }
        ConvertLog.Info("Real checked/not found: %s %s", key, g_installFolder);
    }
    // The buffer may still hold a folder that was rejected, and RealProducerFolder must not hand
    // that out.
    g_installFolder[0] = 0;
    ConvertLog.Error("Did not find RealProducer files. Please install.");
    return 3;
}

const char* RealProducerFolder() {
    return g_installFolder;
}

int32_t RealMediaProgress(int32_t percent) {
    // Without a progress window the report is simply dropped.
    if (dlgArchiveProgress* progress = dlgArchiveProgress::Current())
        progress->SetPos(percent);
    return 0;
}

int32_t ShowRealMediaOptions() {
    const int32_t result = LoadRealMediaPlugin();
    if (result == 0)
        g_createDialog(&RealMediaProgress, g_installFolder);
    else
        ConvertLog.Error("realVideo config error");
    return result;
}
