// The conversion engine as the benchmarks drive it: its classes registered in a registry of the
// bench's own, and one conversion run to its end with the window messages pumped meanwhile.
#pragma once

#include "convert/MediaCompressorCatalog.h"
#include "convert/tlxCompressProfile.h"
#include "maker/filters/MakerClasses.h"
#include "mpeg/MplexDriver.h"
#include "platform/dshow/Classes.h"
#include "platform/dshow/filters/MediaFilters.h"
#include "platform/user/User.h"
#include "platform/win32/DrivePaths.h"
#include "platform/win32/Registry.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace benchengine {

struct Listener : tlxCompressNotify {
    bool done = false, failed = false;
    void OnProgress() override {}
    void OnComplete(const ConvertResults& r) override {
        done = true;
        failed = r.failed || r.files.GetSize() != 1;
    }
};

// The services of the bench's profiles: a multiplex that shows no window, the media layer's
// compressors and graphs, the build's multiplexer helper.
inline const ConversionServices& Services() {
    struct NoWindow : iMuxProgressUi {
        void Begin() override {}
        int Progress(int, int) override { return 0; }
        void End() override {}
    };
    static NoWindow window;
    static MediaCompressorCatalog compressors;
    static const ConversionServices services{window, compressors, *FilterGraphConversionFactory(),
                                             mpdx::Multiplexer(TLX_MPLEX_HELPER)};
    return services;
}

// The classes the engine uses, with the registry in `registry`.
inline void PrepareEngine(const std::filesystem::path& registry) {
    std::filesystem::create_directories(registry);
    setenv("TALVIX_REGISTRY_DIR", registry.c_str(), 1);
    tlx::win32::ForgetRegistry();
    tlx::dshow::RegisterClasses();
    tlx::dshow::RegisterMediaFilters();
    maker::filters::RegisterMakerClasses();
}

// Converts `source` into `output` with the profile: null when done, else what went wrong.
inline const char* Convert(tlxCompressProfile& profile, const std::string& source, const std::filesystem::path& output,
                           bool keepStreams = false) {
    Listener listener;
    ConvertJob job;
    job.source = WindowsPathFromLinux(source).c_str();
    job.destination = WindowsPathFromLinux(output.string()).c_str();
    job.listener = &listener;
    job.deleteTempFiles = !keepStreams;
    if (!profile.Convert(job))
        return "the conversion did not start";
    // The program waits for its messages without looking every few milliseconds, and so does the
    // bench: a wake every 2 ms added a thousand context switches to a conversion of seconds.
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(10);
    for (auto now = std::chrono::steady_clock::now(); !listener.done && now < end;
         now = std::chrono::steady_clock::now()) {
        MSG msg;
        while (!listener.done && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
        if (!listener.done)
            MsgWaitForMultipleObjects(0, nullptr, FALSE,
                                      DWORD(std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count()),
                                      QS_ALLINPUT);
    }
    return !listener.done || listener.failed ? "the conversion failed" : nullptr;
}

} // namespace benchengine
