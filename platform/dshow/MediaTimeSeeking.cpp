/*
 * Gives the seeking methods shared answers for a source that knows media time only, plays at rate
 * 1.0 and needs no preroll. The derived class supplies GetCapabilities, on which CheckCapabilities
 * relies.
 */
#include "platform/dshow/MediaTimeSeeking.h"

#include "platform/dshow/Uuids.h"

namespace tlx::dshow {

HRESULT CMediaTimeSeeking::CheckCapabilities(DWORD* caps) {
    if (!caps)
        return E_POINTER;
    DWORD have = 0;
    HRESULT hr = GetCapabilities(&have);
    if (FAILED(hr))
        return hr;
    // Asked for 3 with only 1 available, it leaves 1 in *caps and returns S_FALSE; with nothing in
    // common it returns E_FAIL.
    DWORD asked = *caps;
    *caps &= have;
    return *caps == asked ? S_OK : (*caps ? S_FALSE : E_FAIL);
}

HRESULT CMediaTimeSeeking::IsFormatSupported(const GUID* format) {
    if (!format)
        return E_POINTER;
    return *format == TIME_FORMAT_MEDIA_TIME ? S_OK : S_FALSE;
}

HRESULT CMediaTimeSeeking::QueryPreferredFormat(GUID* format) {
    return GetTimeFormat(format);
}

HRESULT CMediaTimeSeeking::GetTimeFormat(GUID* format) {
    if (!format)
        return E_POINTER;
    *format = TIME_FORMAT_MEDIA_TIME;
    return S_OK;
}

HRESULT CMediaTimeSeeking::IsUsingTimeFormat(const GUID* format) {
    return IsFormatSupported(format);
}

HRESULT CMediaTimeSeeking::SetTimeFormat(const GUID* format) {
    if (!format)
        return E_POINTER;
    // S_FALSE is a success code, hence the comparison with S_OK. Nothing is stored, as there is no
    // other format to switch to.
    return IsFormatSupported(format) == S_OK ? S_OK : E_INVALIDARG;
}

HRESULT CMediaTimeSeeking::ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat, LONGLONG source,
                                             const GUID* sourceFormat) {
    if (!target)
        return E_POINTER;
    // A null format stands for the current one, which is media time, so the value passes
    // unchanged.
    auto media = [](const GUID* g) { return !g || *g == TIME_FORMAT_MEDIA_TIME; };
    if (!media(targetFormat) || !media(sourceFormat))
        return E_INVALIDARG;
    *target = source;
    return S_OK;
}

HRESULT CMediaTimeSeeking::GetRate(double* rate) {
    if (!rate)
        return E_POINTER;
    *rate = 1.0;
    return S_OK;
}

HRESULT CMediaTimeSeeking::GetPreroll(LONGLONG* preroll) {
    if (!preroll)
        return E_POINTER;
    *preroll = 0;
    return S_OK;
}

} // namespace tlx::dshow
