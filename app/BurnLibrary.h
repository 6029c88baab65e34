// The burning library as the program calls it. It lives beside the program and is loaded from
// there by its absolute path, never looked up by a bare name.
#pragma once

#include "platform/mfc/CString.h"
#include "platform/win32/Windows.h"

#include "foundation/xLogger.h"
#include "maker/libraries/Disquill.h"

#include <cstdint>

// The exports the options look up.
extern "C" {
typedef void (*BurnGetInformationsProc)(DisquillInformation** information);
typedef void (*BurnSetUseInternalProc)(int32_t useInternal);
}

// The library's file name and its absolute path in the program's folder.
extern const char kBurnLibraryName[13];
CString BurnLibraryPath();

// Loads the library from the program's folder once (logging "Loading DLL %s") and hands out that
// module until FreeBurnDll; null, after the warning entry "...failed!!!", when it cannot be loaded
// (the next call tries again).
HMODULE LoadBurnDll();
// Frees the library at the end of the run.
void FreeBurnDll();

// The drive's name, read within its fixed-size field.
CString BurnDeviceName(const DisquillDevice& device);
// Logs the drive's name, then one line per capability ("Device Cap WriteCDR OK" or "... NO!");
// true when it writes anything.
bool LogBurnDevice(xLogger& log, const DisquillDevice& device);
