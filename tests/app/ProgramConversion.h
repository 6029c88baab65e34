// The program's conversion services as start-up makes them (its multiplex window on the program's log,
// the media layer's compressors and graphs, the multiplexer beside the program, the skin's background
// switch), for the tests that make the program's modules one by one.
#pragma once

#include "app/AppLog.h"
#include "app/Composition.h"
#include "app/MuxProgressWindow.h"
#include "convert/MediaCompressorCatalog.h"

inline const ConversionServices& ProgramConversion() {
    static MuxProgressWindow window(GetAppLog());
    static MediaCompressorCatalog compressors;
    static const ConversionServices services =
        ProgramConversionServices(window, compressors, mpdx::Multiplexer::BesideProgram());
    return services;
}
