// The seam between the conversion engine and the filter graph that runs a job: the engine only
// stops and releases it when the job ends. The media layer's graph object implements it.
#pragma once

class iConversionGraph {
public:
    virtual ~iConversionGraph() = default;
    virtual void Stop() = 0;
    virtual void Release() = 0;
};

// Graph event codes the engine handles.
enum ConversionGraphEvent : long {
    kGraphComplete = 1,     // EC_COMPLETE
    kGraphErrorAbort = 3,   // EC_ERRORABORT, the first parameter the failing HRESULT
    kGraphPositionTick = 0x8001,
};

// The parameters of the completion a DVD copy posts (its file needs no multiplexing).
constexpr long kDvdCopyDone1 = 4711, kDvdCopyDone2 = 4712;
