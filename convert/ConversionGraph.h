// The seam between the conversion engine and the filter graph that runs a job. The media layer's
// graph object implements iConversionGraph and installs a factory; until then no graph can be
// made and a conversion that needs one is refused with a message.
#pragma once

#include "platform/win32/WinTypes.h"

class tlxCompressProfile;

class iConversionGraph {
public:
    virtual ~iConversionGraph() = default;
    // Starts the graph with the profile as the listener of its events and position ticks; an
    // HRESULT (negative: it did not start).
    virtual HRESULT Run(tlxCompressProfile& listener) = 0;
    virtual void Stop() = 0;
    virtual void Release() = 0;
};

class iConversionGraphFactory {
public:
    virtual ~iConversionGraphFactory() = default;
    // A graph of the profile's own, or one attached to the caller's graph; null when none can be made.
    virtual iConversionGraph* Create(iConversionGraph* callerGraph) = 0;
};

// The program-wide factory (null: no media layer).
void SetConversionGraphFactory(iConversionGraphFactory* factory);
iConversionGraphFactory* ConversionGraphFactory();

// Graph event codes the engine handles.
enum ConversionGraphEvent : long {
    kGraphComplete = 1,   // EC_COMPLETE
    kGraphErrorAbort = 3, // EC_ERRORABORT, the first parameter the failing HRESULT
    kGraphPositionTick = 0x8001,
};

// The parameters of the completion a DVD copy posts (its file needs no multiplexing).
constexpr long kDvdCopyDone1 = 4711, kDvdCopyDone2 = 4712;
