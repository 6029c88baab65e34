/*
 * Loads the burning library on first demand and shares one handle until it is freed; the device
 * helpers only read a record the caller passes in. Callers are not counted, so one FreeBurnDll
 * ends the handle for all of them.
 */
#include "app/BurnLibrary.h"

#include "app/AppLog.h"
#include "foundation/xFilePath.h"
#include "platform/win32/UserPaths.h"

#include <cstring>

// Twelve characters plus the terminating null; the header declares the same size.
const char kBurnLibraryName[13] = "Disquill.dll";

CString BurnLibraryPath() { return ModulePath(CString("\\") + kBurnLibraryName, false); }

namespace {
HMODULE g_burnLibrary = nullptr;
}

HMODULE LoadBurnDll() {
    if (g_burnLibrary)
        return g_burnLibrary;
    CString path = BurnLibraryPath();
    GetAppLog().Info("Loading DLL %s", UserPathFromSystem(static_cast<LPCSTR>(path)).c_str());
    HMODULE module = LoadLibrary(path);
    if (!module)
        module = LoadLibrary(path);
    if (!module)
        GetAppLog().Warning("...failed!!!");
    g_burnLibrary = module;
    return module;
}

void FreeBurnDll() {
    if (g_burnLibrary)
        FreeLibrary(g_burnLibrary);
    // Cleared so that a later LoadBurnDll loads again instead of returning a stale handle.
    g_burnLibrary = nullptr;
}

CString BurnDeviceName(const DisquillDevice& device) {
    return CString(device.name, static_cast<int>(strnlen(device.name, sizeof device.name)));
}

bool LogBurnDevice(xLogger& log, const DisquillDevice& device) {
    log.InfoText(BurnDeviceName(device));
    static const char* const kCaps[] = {"WriteCDR", "WriteCDRW", "WriteDVDR", "WriteDVDRAM", "WriteDVDPLUSR", "WriteDVDPLUSRW"};
    // Same order as kCaps, because the loop pairs name and value by index.
    const int32_t caps[] = {device.WriteCDR,    device.WriteCDRW,     device.WriteDVDR,
                            device.WriteDVDRAM, device.WriteDVDPLUSR, device.WriteDVDPLUSRW};
    bool any = false;
    for (int c = 0; c < 6; ++c) {
        log.Info("Device Cap %s %s", kCaps[c], caps[c] ? "OK" : "NO!");
        any = any || caps[c];
    }
    return any;
}
