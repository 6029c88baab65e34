/*
 * Offers the burning code as C functions with plain records. A caller takes the options record
 * from InitOptions, fills it in and passes it to Show, which turns it into a BurnRequest, runs the
 * job and returns its result. The records handed out are static and one log serves all the
 * exports, so its file and callback are shared by the whole process.
 */
#include "maker/libraries/Disquill.h"

#include "maker/libraries/BurnLog.h"
#include "maker/libraries/BurnWindow.h"
#include "platform/win32/NativePaths.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

maker::BurnLog& Log() {
    static maker::BurnLog log;
    return log;
}

// Passes the job's steps to the log as well as to the window.
class LoggingObserver : public maker::iBurnObserver {
public:
    explicit LoggingObserver(std::unique_ptr<maker::iBurnObserver> inner) : inner(std::move(inner)) {}
    void Status(const std::string& text) override {
        Log().Write(text);
        // Without a window, progress is dropped and the job never sees a cancel request.
        if (inner)
            inner->Status(text);
    }
    void Progress(int done, int total) override {
        if (inner)
            inner->Progress(done, total);
    }
    bool CancelRequested() override { return inner && inner->CancelRequested(); }

private:
    std::unique_ptr<maker::iBurnObserver> inner;
};

void CopyText(char* buffer, int32_t size, const std::string& text) {
    if (!buffer || size <= 0)
        return;
    // One byte is kept for the terminator, so a 260-byte name takes at most 259 bytes of text.
    const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

} // namespace

EXPORT void InitOptions(DisquillOptions** options) {
    static DisquillOptions record;
    // Each call resets the one shared record, so values set through an earlier pointer are lost.
    record = DisquillOptions{};
    if (options)
        *options = &record;
}

EXPORT void GetInformations(DisquillInformation** information) {
    static std::vector<DisquillDevice> devices;
    static std::vector<DisquillDevice*> pointers;
    static DisquillInformation record;
    devices.clear();
    for (const maker::BurnDrive& drive : maker::ListBurnDrives()) {
        DisquillDevice d{};
        CopyText(d.name, sizeof d.name, drive.address);
        d.WriteCDR = drive.writeCdr;
        d.WriteCDRW = drive.writeCdrw;
        d.WriteDVDR = drive.writeDvdr;
        d.WriteDVDRAM = drive.writeDvdram;
        d.WriteDVDPLUSR = drive.writeDvdPlusR;
        d.WriteDVDPLUSRW = drive.writeDvdPlusRw;
        devices.push_back(d);
    }
    // The pointers are taken only once the devices are all in, since push_back may move the
    // elements. They hold until the next call rebuilds both vectors.
    pointers.clear();
    for (DisquillDevice& d : devices)
        pointers.push_back(&d);
    record = DisquillInformation{pointers.data(), static_cast<int32_t>(pointers.size())};
    if (information)
        *information = &record;
}

EXPORT void SetUseInternal(int32_t flag) {
    // The flag changes nothing but the logged word.
    Log().Write(std::string("Internal drive access ") + (flag ? "requested" : "off") +
                ": drives are always reached through the system");
}

EXPORT void SetLog(int32_t enable, const char* path) {
    Log().SetFile(enable != 0, LinuxPathOf(path));
}

EXPORT int32_t Show(DisquillOptions* options) {
    if (!options)
        return maker::BurnFailed;
    Log().SetCallback(options->log);
    maker::BurnRequest request;
    request.mode = options->mode;
    request.file = LinuxPathOf(options->file);
    // The file list is read for a data disc only; its null entry is the loop's only stop.
    if (options->mode == maker::BurnDataDisc && options->files)
        for (char** f = options->files; *f; ++f)
            request.files.push_back(LinuxPathOf(*f));
    // An empty name counts as no name.
    if (options->device && *options->device) {
        request.device = options->device;
    } else {
        // No burner named: the first that writes anything.
        for (const maker::BurnDrive& d : maker::ListBurnDrives())
            if (d.writeCdr || d.writeCdrw || d.writeDvdr || d.writeDvdram || d.writeDvdPlusR || d.writeDvdPlusRw) {
                request.device = d.address;
                break;
            }
    }
    // If no drive writes anything, the device is still empty here and the job is run all the same.
    Log().Write("Burn mode " + std::to_string(request.mode) + " to " +
                (request.device.empty() ? std::string("no burner") : request.device));
    LoggingObserver observer(maker::MakeBurnObserver(request.device));
    const maker::BurnResult result = maker::RunBurnJob(request, observer);
    // The log outlives this call, so the caller's callback must not stay attached to it.
    Log().SetCallback(nullptr);
    return result;
}

EXPORT void GetVersion(char* engine, int32_t engineSize, char* library, int32_t librarySize) {
    CopyText(engine, engineSize, maker::BurnEngineVersion());
    CopyText(library, librarySize, "Talvix burning library 1.2.5");
}
