/*
 * Gives the burn code its access to the library's exports, the filled record for an image burn,
 * and the log settings. The pointers from BurnLibraryCalls come first: InitOptions supplies the
 * record that DescribeImageBurn fills, and Show then takes it.
 */
#include "disc/BurnLibraryCalls.h"

#include "foundation/Settings.h"

#include <cstring>
#include <strings.h>

BurnLibraryCalls::BurnLibraryCalls(HMODULE library) {
    // Without a module the pointers stay null, as they do for an export that is not found.
    if (!library)
        return;
    auto at = [&](const char* name) { return GetProcAddress(library, name); };
    initOptions = reinterpret_cast<decltype(initOptions)>(at("InitOptions"));
    getInformations = reinterpret_cast<decltype(getInformations)>(at("GetInformations"));
    setUseInternal = reinterpret_cast<decltype(setUseInternal)>(at("SetUseInternal"));
    setLog = reinterpret_cast<decltype(setLog)>(at("SetLog"));
    show = reinterpret_cast<decltype(show)>(at("Show"));
}

void DescribeImageBurn(DisquillOptions& record, int mode, std::string& file, std::string& device,
                       DisquillLogCallback log) {
    record.mode = mode;
    record.file = file.data();
    // An image burn names its one source in file, so the list stays null.
    record.files = nullptr;
    record.reserved = 0;
    record.device = device.empty() ? nullptr : device.data();
    record.log = log;
}

CString BurnLogFile() {
    char folder[MAX_PATH] = "";
    if (ReadSettingString(ProductKey, "BurnLogFolder", folder, sizeof folder) != 0 || !*folder)
        std::strcpy(folder, "c:\\ombrix");
    CString file(folder);
    // Adds the separator only where the folder lacks one.
    if (file.Right(1) != "\\" && file.Right(1) != "/")
        file += "\\";
    return file + "Burn.log";
}

bool BurnLogEnabled() { return ReadSettingInt(ProductKey, "LogBurn", 0) != 0; }

bool PathEndsWith(const CString& path, const char* suffix) {
    const int n = static_cast<int>(std::strlen(suffix));
    return path.GetLength() >= n && strcasecmp(static_cast<LPCSTR>(path) + path.GetLength() - n, suffix) == 0;
}
