// A stand-in for the filter graph of a conversion job and a listener that keeps what it heard.
#pragma once

#include "convert/ConversionGraph.h"
#include "convert/ConvertJob.h"

struct FakeGraph : iConversionGraph {
    HRESULT runResult = 0;
    int runs = 0, stops = 0, releases = 0;
    HRESULT Run(tlxCompressProfile&) override {
        ++runs;
        return runResult;
    }
    void Stop() override { ++stops; }
    void Release() override { ++releases; }
};
