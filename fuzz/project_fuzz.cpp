// Cutter projects (*.txep): an item file opened into the cutter, its settings, render target,
// conversion profile and clips.
#include "FuzzSupport.h"

#include "app/AppLog.h"
#include "app/Composition.h"
#include "app/MuxProgressWindow.h"
#include "app/iMediaDetector.h"
#include "app/tlxTimeline.h"
#include "convert/MediaCompressorCatalog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::windowsPath(fuzz::writeInput("input.txep", data, size));
    static MediaDetDetector detector;
    static MuxProgressWindow muxWindow(GetAppLog());
    static MediaCompressorCatalog compressors;
    static const ConversionServices conversion =
        ProgramConversionServices(muxWindow, compressors, mpdx::Multiplexer::BesideProgram());
    static tlxTimeline* cutter = new tlxTimeline(detector, conversion); // one cutter, as the program keeps
    cutter->OpenProject(path.c_str());
    return 0;
}
