// The half of IMediaSeeking that every seekable object here answers alike: it seeks in 100-ns media time
// only, at rate 1, with no preroll. The graph and the seekable pins derive from it and keep the position
// calls and the capabilities to themselves.
#pragma once

#include "platform/dshow/Interfaces.h"

namespace tlx::dshow {

class CMediaTimeSeeking : public IMediaSeeking {
public:
    // The asked capabilities reduced to GetCapabilities': S_OK all, S_FALSE some, E_FAIL none of them.
    HRESULT CheckCapabilities(DWORD* pCapabilities) override;
    HRESULT IsFormatSupported(const GUID* pFormat) override;
    HRESULT QueryPreferredFormat(GUID* pFormat) override;
    HRESULT GetTimeFormat(GUID* pFormat) override;
    HRESULT IsUsingTimeFormat(const GUID* pFormat) override;
    HRESULT SetTimeFormat(const GUID* pFormat) override;
    // Media time to media time; a null format stands for the current one.
    HRESULT ConvertTimeFormat(LONGLONG* pTarget, const GUID* pTargetFormat, LONGLONG Source,
                              const GUID* pSourceFormat) override;
    HRESULT GetRate(double* pdRate) override;
    HRESULT GetPreroll(LONGLONG* pllPreroll) override;
};

} // namespace tlx::dshow
