// The burning library as the program calls it. It lives beside the program and is loaded from
// there by its absolute path, never looked up by a bare name.
#pragma once

#include "platform/mfc/CString.h"
#include "platform/win32/Windows.h"

#include <cstdint>

// One drive as the library describes it; a capability flag is non-zero when the drive can do it.
struct BurnDevice {
    const char* name;
    int32_t writeCdr, writeCdrw, writeDvdr, writeDvdram, writeDvdPlusR, writeDvdPlusRw;
};

// The drives the library found.
struct BurnDeviceInformation {
    BurnDevice** devices;
    int32_t count;
};

extern "C" {
typedef void (*BurnGetInformationsProc)(BurnDeviceInformation** information);
typedef void (*BurnSetUseInternalProc)(int32_t useInternal);
}

// The library's file name and its absolute path in the program's folder.
extern const char kBurnLibraryName[13];
CString BurnLibraryPath();

// Loads the library from the program's folder (logging "Loading DLL %s"); null, after the warning
// entry "...failed!!!", when it cannot be loaded.
HMODULE LoadBurnDll();
