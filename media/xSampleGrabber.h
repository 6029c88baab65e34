// The sample grabber filter held as a filter and as a grabber, and the base of every grabber
// callback (no reference counting: the owner removes it from the grabber before destroying it).
#pragma once

#include "media/Wrappers.h"

namespace DirectShow {

class xSampleGrabber : public iBaseFilter, public iSampleGrabber {
public:
    xSampleGrabber() = default;
    ~xSampleGrabber() override;
    // With an existing object both parts take it as their source; otherwise a new grabber.
    bool Create(IUnknown* existing);
    // Releases both parts; true when either held an interface.
    bool Release() override;
};

class iSampleGrabberCB : public ISampleGrabberCB {
public:
    virtual ~iSampleGrabberCB() = default;
    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT SampleCB(double time, IMediaSample* sample) override;
    HRESULT BufferCB(double time, BYTE* buffer, long length) override;
    // Both run on a streaming thread.
    virtual void OnGrabberSample(double /*time*/, IMediaSample* /*sample*/) {}
    virtual void OnGrabberBuffer(double /*time*/, BYTE* /*buffer*/, long /*length*/) {}
};

} // namespace DirectShow
