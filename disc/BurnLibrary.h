// The burning library as the program calls it: loaded from the program's folder by its absolute path
// (never looked up by a bare name, except by the archive's own default loader), its exports looked
// up by name, the drive records it reports, the burn log file and the path checks of an image burn.
#pragma once

#include "platform/mfc/CString.h"
#include "platform/win32/Windows.h"

#include "maker/libraries/Disquill.h"

#include <cstdint>
#include <string>

// The library's file name and its absolute path in the program's folder.
extern const char kBurnLibraryName[13];
CString BurnLibraryPath();

// Loads the library from the program's folder once (logging "Loading DLL %s") and hands out that
// module until FreeBurnDll; null, after the warning line "...failed!!!", when it cannot be loaded
// (the next call tries again).
HMODULE LoadBurnDll();
// Frees the library at the end of the run.
void FreeBurnDll();

// The library's exports, looked up by name (null where the library lacks one).
struct BurnLibraryCalls {
    explicit BurnLibraryCalls(HMODULE library);
    decltype(&::InitOptions) initOptions = nullptr;
    decltype(&::GetInformations) getInformations = nullptr;
    decltype(&::SetUseInternal) setUseInternal = nullptr;
    decltype(&::SetLog) setLog = nullptr;
    decltype(&::Show) show = nullptr;
};

// The drive's name, read within its fixed-size field.
CString BurnDeviceName(const DisquillDevice& device);
// Logs the drive's name, then one line per capability ("Device Cap WriteCDR OK" or "... NO!");
// true when it writes anything.
bool LogBurnDevice(const DisquillDevice& device);

// The library's callback for its log lines (it carries no pointer of ours): each joins the
// program's log as information "BurnDLL-Log: <text>", a "burn" line of the log sink.
int BurnLibraryLogLine(const char* text);
// The cause the library gave in its last line ("Burn failed: <cause>"); empty when its last line
// named none.
std::string BurnFailureCause();

// Describes an image burn (mode 0 ISO image, 2 cue sheet) in the library's record; the record points
// into the texts, which must outlive the Show call. An empty device leaves the choice to the library.
void DescribeImageBurn(DisquillOptions& record, int mode, std::string& file, std::string& device,
                       DisquillLogCallback log);

// "Burn.log" in the burn log folder (the setting "BurnLogFolder", by default "c:\ombrix").
CString BurnLogFile();
// The registry switch "LogBurn" under the product key.
bool BurnLogEnabled();

// Whether the path ends in the suffix, in any case.
bool PathEndsWith(const CString& path, const char* suffix);
