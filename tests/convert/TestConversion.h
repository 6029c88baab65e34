// The conversion services of the profiles a test makes: a multiplex window that shows nothing, counts
// its runs and calls the test back at every report, the media layer's compressors and its graphs, the
// build's multiplexer helper. A test that watches the window or gives graphs or a multiplexer of its
// own makes a record of its own.
#pragma once

#include "convert/ConversionServices.h"
#include "convert/MediaCompressorCatalog.h"
#include "tests/mpeg/BuildMultiplexer.h"

#include <functional>

struct TestMuxWindow : iMuxProgressUi {
    void Begin() override { ++begins; }
    int Progress(int, int) override {
        if (onProgress)
            onProgress();
        return 0;
    }
    void End() override {}
    int begins = 0;
    std::function<void()> onProgress;
};

// One record for the whole test program.
inline const ConversionServices& TestConversion() {
    static TestMuxWindow window;
    static MediaCompressorCatalog compressors;
    static const ConversionServices services{window, compressors, *FilterGraphConversionFactory(), BuildMultiplexer()};
    return services;
}

// The same with the test's own compressors, graphs, multiplex window or multiplexer.
inline ConversionServices TestConversion(iCompressorCatalog& compressors) {
    return {TestConversion().muxWindow, compressors, TestConversion().graphs, TestConversion().multiplexer};
}
inline ConversionServices TestConversion(iConversionGraphFactory& graphs) {
    return {TestConversion().muxWindow, TestConversion().compressors, graphs, TestConversion().multiplexer};
}
inline ConversionServices TestConversion(iMuxProgressUi& muxWindow) {
    return {muxWindow, TestConversion().compressors, TestConversion().graphs, TestConversion().multiplexer};
}
inline ConversionServices TestConversion(const mpdx::Multiplexer& multiplexer) {
    return {TestConversion().muxWindow, TestConversion().compressors, TestConversion().graphs, multiplexer};
}
