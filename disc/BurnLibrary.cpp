/*
 * Loads the burning library, looks up its exports and runs burns through them. LoadBurnDll keeps
 * one module handle for the process in g_burnLibrary until FreeBurnDll clears it. A burn asks
 * InitOptions for the library's own record, fills it and hands it to Show. While that runs, the
 * library's lines come back through BurnLibraryLogLine, which logs them and keeps the last one
 * under a lock, so that BurnFailureCause can read a cause from it afterwards.
 */
#include "disc/BurnLibrary.h"

#include "disc/DiscLibraries.h"
#include "disc/DiscLog.h"
#include "disc/LibraryExports.h"
#include "foundation/Settings.h"
#include "foundation/xFilePath.h"
#include "platform/win32/UserPaths.h"

#include <cstring>
#include <mutex>
#include <strings.h>
#include <vector>

const char kBurnLibraryName[13] = "Disquill.dll";

CString BurnLibraryPath() {
    return ModulePath(CString("\\") + kBurnLibraryName, false);
}

namespace {
HMODULE g_burnLibrary = nullptr;
}

HMODULE LoadBurnDll() {
    if (g_burnLibrary)
        return g_burnLibrary;
    CString path = BurnLibraryPath();
    DiscLog.Info("Loading DLL %s", UserPathFromSystem(static_cast<LPCSTR>(path)).c_str());
    HMODULE module = LoadLibrary(path);
    // The same path gets a second attempt before the failure is logged.
    if (!module)
        module = LoadLibrary(path);
    if (!module)
        DiscLog.Warning("...failed!!!");
    g_burnLibrary = module;
    return module;
}

// Clearing the handle lets a later LoadBurnDll load the library again, and makes a second call
// here do nothing.
void FreeBurnDll() {
    if (g_burnLibrary)
        FreeLibrary(g_burnLibrary);
    g_burnLibrary = nullptr;
}

CString BurnDeviceName(const DisquillDevice& device) {
    // A name that fills its whole field has no terminator, so strnlen stops at the field's size.
    return CString(device.name, static_cast<int>(strnlen(device.name, sizeof device.name)));
}

bool LogBurnDevice(const DisquillDevice& device) {
    DiscLog.InfoText(BurnDeviceName(device));
    static const char* const kCaps[] = {"WriteCDR",    "WriteCDRW",     "WriteDVDR",
                                        "WriteDVDRAM", "WriteDVDPLUSR", "WriteDVDPLUSRW"};
    // Paired with kCaps by index: a new capability needs an entry in both arrays, at the same
    // place, and a higher loop bound.
    const int32_t caps[] = {device.WriteCDR,    device.WriteCDRW,     device.WriteDVDR,
                            device.WriteDVDRAM, device.WriteDVDPLUSR, device.WriteDVDPLUSRW};
    bool any = false;
    for (int c = 0; c < 6; ++c) {
        DiscLog.Info("Device Cap %s %s", kCaps[c], caps[c] ? "OK" : "NO!");
        any = any || caps[c];
    }
    return any;
}

// With a null module the pointers keep their null defaults, and a missing export leaves its own
// pointer null, so each one has to be tested before it is called.
BurnLibraryCalls::BurnLibraryCalls(HMODULE library) {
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
    record.files = nullptr;
    record.reserved = 0;
    // data() of an empty string is not null, so the null that means "no device chosen" is set
    // explicitly.
    record.device = device.empty() ? nullptr : device.data();
    record.log = log;
}

CString BurnLogFile() {
    char folder[MAX_PATH] = "";
    // The default folder is used both when the read fails (a result other than 0) and when the
    // setting is empty.
    if (ReadSettingString(ProductKey, "BurnLogFolder", folder, sizeof folder) != 0 || !*folder)
        std::strcpy(folder, "c:\\ombrix");
    CString file(folder);
    // Either kind of slash counts as the separator: "d:\logs" gives "d:\logs\Burn.log", and
    // "d:/logs/" gives "d:/logs/Burn.log".
    if (file.Right(1) != "\\" && file.Right(1) != "/")
        file += "\\";
    return file + "Burn.log";
}

bool BurnLogEnabled() {
    return ReadSettingInt(ProductKey, "LogBurn", 0) != 0;
}

bool PathEndsWith(const CString& path, const char* suffix) {
    const int n = static_cast<int>(std::strlen(suffix));
    // The length test comes first so that the pointer cannot start before the text. For
    // "image.CUE" and ".cue" the lengths are 9 and 4, and the comparison starts at offset 5.
    return path.GetLength() >= n && strcasecmp(static_cast<LPCSTR>(path) + path.GetLength() - n, suffix) == 0;
}

namespace {
// Guards g_lastLine, since the library has threads of its own and may log on one while the program
// asks for the cause on another.
std::mutex g_lastLineLock;
std::string g_lastLine;
} // namespace

int BurnLibraryLogLine(const char* text) {
    // An empty line is dropped before it can replace the last real one.
    if (!text || !*text)
        return 0;
    {
        // Held for the copy alone, so writing to the log does not keep BurnFailureCause waiting.
        std::lock_guard<std::mutex> hold(g_lastLineLock);
        g_lastLine = text;
    }
    BurnLog.Info("BurnDLL-Log: %s", text);
    return 0;
}

std::string BurnFailureCause() {
    std::lock_guard<std::mutex> hold(g_lastLineLock);
    static const std::string kFailed = "Burn failed: ";
    // Searching backwards from position 0 matches at the start of the line alone. "Burn failed: no
    // disc" gives "no disc".
    return g_lastLine.rfind(kFailed, 0) == 0 ? g_lastLine.substr(kFailed.size()) : std::string();
}

// The library reached through its exports, as the archive calls it.
namespace {

class BurnLibrary : public iBurnLibrary {
public:
    explicit BurnLibrary(HMODULE module) : m_module(module) {}
    // The library stays loaded: its engine keeps threads of its own for the rest of the process.
    ~BurnLibrary() override = default;
    // InitOptions is the one export that must exist, because Show calls it unchecked; a missing
    // Show is reported by HasShow and answered with -1.
    bool Complete() const { return m_calls.initOptions != nullptr; }
    CString FileName() override { return LibraryFileName(m_module); }
    bool HasShow() override { return m_calls.show != nullptr; }
    int Show(BurnOptions& options) override {
        DisquillOptions* record = nullptr;
        m_calls.initOptions(&record);
        if (!record || !m_calls.show)
            return -1;
        // Each file in a buffer of its own, the list ending with a null entry.
        std::vector<std::vector<char>> buffers;
        std::vector<char*> files;
        for (const CString& f : options.files) {
            buffers.emplace_back(1040, '\0');
            // At most 1039 characters go into 1040 zeroed bytes, so the last byte stays as the
            // terminator.
            strncpy(buffers.back().data(), f, 1039);
        }
        for (auto& b : buffers)
            files.push_back(b.data());
        files.push_back(nullptr);
        std::vector<char> file(options.file.GetLength() + 1), device(options.device.GetLength() + 1);
        memcpy(file.data(), (LPCSTR)options.file, file.size());
        memcpy(device.data(), (LPCSTR)options.device, device.size());
        // The record points into this method's local buffers, so its pointers hold only until Show
        // returns.
        record->mode = options.mode;
        record->file = file.data();
        record->files = files.data();
        record->reserved = options.reserved;
        record->device = options.device.IsEmpty() ? nullptr : device.data();
        record->log = BurnLibraryLogLine;
        return m_calls.show(record);
    }

private:
    HMODULE m_module;
    // Declared after m_module because members are initialised in that order and the lookup needs
    // the handle.
    BurnLibraryCalls m_calls{m_module};
};
} // namespace

std::unique_ptr<iBurnLibrary> BurnLibraryFromModule(void* module) {
    if (!module)
        return nullptr;
    auto library = std::make_unique<BurnLibrary>(static_cast<HMODULE>(module));
    return library->Complete() ? std::move(library) : nullptr;
}

std::unique_ptr<iBurnLibrary> LoadBurnLibraryByName() {
    return BurnLibraryFromModule(LoadLibrary("Disquill.dll"));
}
