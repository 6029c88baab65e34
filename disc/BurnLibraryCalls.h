// What the archive's burn and the burner dialog share of the burning library: its exports looked up
// by name, the burn log file and the path checks.
#pragma once

#include "maker/libraries/Disquill.h"
#include "platform/mfc/CString.h"
#include "platform/win32/Windows.h"

#include <string>

struct BurnLibraryCalls {
    explicit BurnLibraryCalls(HMODULE library);
    decltype(&::InitOptions) initOptions = nullptr;
    decltype(&::GetInformations) getInformations = nullptr;
    decltype(&::SetUseInternal) setUseInternal = nullptr;
    decltype(&::SetLog) setLog = nullptr;
    decltype(&::Show) show = nullptr;
};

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
