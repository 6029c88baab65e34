/*
 * Holds one sample grabber object both as a filter and as a grabber, and forwards the grabber's
 * callbacks to overridable handlers.
 */
#include "media/xSampleGrabber.h"

#include "platform/com/ComApi.h"

namespace DirectShow {

xSampleGrabber::~xSampleGrabber() {
    iSampleGrabber::Release();
    iBaseFilter::Release();
}

bool xSampleGrabber::Create(IUnknown* existing) {
    Release();
    if (existing) {
        iBaseFilter::Attach(existing);
        iSampleGrabber::Attach(existing);
        return true;
    }
    ISampleGrabber* grabber = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_SampleGrabber, nullptr, CLSCTX_INPROC_SERVER, IID_ISampleGrabber,
                                  reinterpret_cast<void**>(&grabber));
    if (hr >= 0 && grabber) {
        // The creation reference goes to the grabber part, and the filter part is then attached to
        // the same object.
        iSampleGrabber::m_int = grabber;
        iBaseFilter::Attach(grabber);
    }
    return Succeeded(hr);
}

bool xSampleGrabber::Release() {
    // Both calls are made before the results are combined; inside the ||, a true first result
    // would skip the second release.
    bool a = iSampleGrabber::Release();
    bool b = iBaseFilter::Release();
    return a || b;
}

HRESULT iSampleGrabberCB::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_ISampleGrabberCB) {
        *ppv = static_cast<ISampleGrabberCB*>(this);
        // No AddRef is needed, since counting has no effect in this class.
        return S_OK;
    }
    return E_NOINTERFACE;
}

HRESULT iSampleGrabberCB::SampleCB(double time, IMediaSample* sample) {
    OnGrabberSample(time, sample);
    return S_OK;
}

HRESULT iSampleGrabberCB::BufferCB(double time, BYTE* buffer, long length) {
    OnGrabberBuffer(time, buffer, length);
    return S_OK;
}

} // namespace DirectShow
