// The pass-through filter: any media type in, the same out, every sample passed on unchanged.
#pragma once

#include "platform/dshow/Transform.h"

namespace maker::filters {

IUnknown* CreatePassThroughFilter();

class PassThroughFilter final : public tlx::dshow::CTransInPlaceFilter {
public:
    PassThroughFilter();
    HRESULT CheckInputType(const AM_MEDIA_TYPE*) override { return S_OK; }
    using CTransInPlaceFilter::Transform;
    HRESULT Transform(IMediaSample*) override { return S_OK; }
};

} // namespace maker::filters
