#include "platform/dshow/filters/NullRenderer.h"

#include "platform/dshow/Errors.h"

namespace tlx::dshow {
namespace {
class CNullRenderer final : public CBaseRenderer {
public:
    CNullRenderer() : CBaseRenderer(CLSID_NullRenderer) {}
    // Anything pushed; a byte stream is pulled, so nothing would ever arrive from it.
    HRESULT CheckMediaType(const AM_MEDIA_TYPE* pmt) override {
        return !pmt ? E_POINTER : pmt->majortype == MEDIATYPE_Stream ? VFW_E_TYPE_NOT_ACCEPTED : S_OK;
    }
    HRESULT DoRenderSample(IMediaSample*) override { return S_OK; }
};
} // namespace

IUnknown* CreateNullRenderer() {
    return static_cast<IBaseFilter*>(new CNullRenderer);
}
} // namespace tlx::dshow
