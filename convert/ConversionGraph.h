// The seam between the conversion engine and the filter graph that runs a job. The engine's own
// factory makes graphs on the media layer's xFilterGraph (FilterConversionGraph.h); a profile is
// given the factory it uses (tests give stand-ins). Without a factory no graph can be made and a
// conversion that needs one is refused with a message.
#pragma once

#include "platform/win32/WinTypes.h"

#include <cstdint>

class tlxCompressProfile;
struct IGraphBuilder;

class iConversionGraph {
public:
    virtual ~iConversionGraph() = default;
    // Starts the graph with the profile as the listener of its events and position ticks; an
    // HRESULT (negative: it did not start).
    virtual HRESULT Run(tlxCompressProfile& listener) = 0;
    virtual void Stop() = 0;
    virtual void Release() = 0;
    // The graph manager the sections are built in (borrowed); null for a graph without one.
    virtual IGraphBuilder* Builder() { return nullptr; }
};

class iConversionGraphFactory {
public:
    virtual ~iConversionGraphFactory() = default;
    // A graph of the profile's own, or one attached to the caller's graph; null when none can be made.
    virtual iConversionGraph* Create(iConversionGraph* callerGraph) = 0;
};

// The factory of graphs on the media layer's filter graph.
iConversionGraphFactory* FilterGraphConversionFactory();

// Program-wide switches the graph sections read: a colour space converter in front of the video
// encoder whatever the source offers, set by the cutter around its conversion; a pass-through
// filter in front of the video encoder, read from the settings at start-up.
extern bool ForceColorConverter;
extern int32_t UseNullFilter;

// Graph event codes the engine handles.
enum ConversionGraphEvent : long {
    kGraphComplete = 1,   // EC_COMPLETE
    kGraphErrorAbort = 3, // EC_ERRORABORT, the first parameter the failing HRESULT
    kGraphPositionTick = 0x8001,
};

// The parameters of the completion a DVD copy posts (its file needs no multiplexing).
constexpr long kDvdCopyDone1 = 4711, kDvdCopyDone2 = 4712;
