// The editing services' render engine (CLSID_RenderEngine): it turns a timeline into a filter graph
// whose front end is one timeline source filter with an output pin per group. A video group's pin
// delivers uncompressed frames of the group's type at the group's frame rate, an audio group's pin
// 16-bit stereo PCM at 44.1 kHz; both are decoded from the sources' files, with black and silence
// where no source lies, for the whole length of the timeline.
#pragma once

#include "platform/dshow/Interfaces.h"
#include "platform/dshow/Timeline.h"

struct IGrfCache;

struct IRenderEngine : IUnknown {
    STDMETHOD(SetTimelineObject)(IAMTimeline* pTimeline) = 0;
    STDMETHOD(GetTimelineObject)(IAMTimeline** ppTimeline) = 0;
    STDMETHOD(GetFilterGraph)(IGraphBuilder** ppFG) = 0;
    STDMETHOD(SetFilterGraph)(IGraphBuilder* pFG) = 0;
    STDMETHOD(SetInterestRange)(REFERENCE_TIME Start, REFERENCE_TIME Stop) = 0;
    STDMETHOD(SetInterestRange2)(REFTIME Start, REFTIME Stop) = 0;
    STDMETHOD(SetRenderRange)(REFERENCE_TIME Start, REFERENCE_TIME Stop) = 0;
    STDMETHOD(SetRenderRange2)(REFTIME Start, REFTIME Stop) = 0;
    STDMETHOD(GetGroupOutputPin)(long Group, IPin** ppRenderPin) = 0;
    STDMETHOD(ScrapIt)() = 0;
    STDMETHOD(RenderOutputPins)() = 0;
    STDMETHOD(GetVendorString)(BSTR* pVendorID) = 0;
    STDMETHOD(ConnectFrontEnd)() = 0;
    STDMETHOD(SetSourceConnectCallback)(IGrfCache* pCallback) = 0;
    STDMETHOD(SetDynamicReconnectLevel)(long Level) = 0;
    STDMETHOD(DoSmartRecompression)() = 0;
    STDMETHOD(UseInSmartRecompressionGraph)() = 0;
    STDMETHOD(SetSourceNameValidation)(BSTR FilterString, IMediaLocator* pOverride, LONG Flags) = 0;
    STDMETHOD(Commit)() = 0;
    STDMETHOD(Decommit)() = 0;
    STDMETHOD(GetCaps)(long Index, long* pReturn) = 0;
};

DEFINE_GUID(CLSID_RenderEngine, 0x64D8A8E0, 0x80A2, 0x11D2, 0x8C, 0xF3, 0x00, 0xA0, 0xC9, 0x44, 0x1E, 0x20);
DEFINE_GUID(IID_IRenderEngine, 0x6BEE3A81, 0x66C9, 0x11D2, 0x91, 0x8F, 0x00, 0xC0, 0xDF, 0x10, 0xD4, 0x34);

namespace tlx::dshow {
// The engine's class object; the media filters' registration puts it into the class table.
IUnknown* CreateRenderEngine();
} // namespace tlx::dshow
