/*
 * Copies, frees and compares AM_MEDIA_TYPE values. CreateMediaType and DeleteMediaType add a
 * task-memory struct around CopyMediaType and FreeMediaType, which deal with just the format block
 * and the pUnk reference inside it.
 */
#include "platform/dshow/MediaType.h"

#include "platform/com/ComApi.h"

#include <cstring>

void FreeMediaType(AM_MEDIA_TYPE& mt) {
    if (mt.cbFormat != 0)
        CoTaskMemFree(mt.pbFormat);
    // The reset fields let the same struct be freed again or refilled without releasing anything
    // twice.
    mt.cbFormat = 0;
    mt.pbFormat = nullptr;
    if (mt.pUnk) {
        mt.pUnk->Release();
        mt.pUnk = nullptr;
    }
}

// What the target held before is overwritten, not freed, so a caller reusing a struct calls
// FreeMediaType on it first.
HRESULT CopyMediaType(AM_MEDIA_TYPE* target, const AM_MEDIA_TYPE* source) {
    if (!target || !source)
        return E_POINTER;
    *target = *source;
    if (source->cbFormat != 0 && source->pbFormat) {
        target->pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(source->cbFormat));
        if (!target->pbFormat) {
            target->cbFormat = 0;
            return E_OUTOFMEMORY;
        }
        std::memcpy(target->pbFormat, source->pbFormat, source->cbFormat);
    } else {
        target->cbFormat = 0;
        target->pbFormat = nullptr;
    }
    if (target->pUnk)
        target->pUnk->AddRef();
    return S_OK;
}

AM_MEDIA_TYPE* CreateMediaType(const AM_MEDIA_TYPE* src) {
    auto* mt = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
    if (!mt)
        return nullptr;
    // Freeing the bare struct is enough here: a failed copy owns no block and has not yet taken
    // its reference on pUnk.
    if (FAILED(CopyMediaType(mt, src))) {
        CoTaskMemFree(mt);
        return nullptr;
    }
    return mt;
}

void DeleteMediaType(AM_MEDIA_TYPE* pmt) {
    if (!pmt)
        return;
    FreeMediaType(*pmt);
    CoTaskMemFree(pmt);
}

namespace tlx::dshow {
bool MatchesPartial(const AM_MEDIA_TYPE& mt, const AM_MEDIA_TYPE& partial) {
    return (partial.majortype == GUID_NULL || partial.majortype == mt.majortype) &&
           (partial.subtype == GUID_NULL || partial.subtype == mt.subtype) &&
           (partial.formattype == GUID_NULL || partial.formattype == mt.formattype);
}

bool IsComplete(const AM_MEDIA_TYPE& mt) {
    return mt.majortype != GUID_NULL && mt.subtype != GUID_NULL && mt.formattype != GUID_NULL;
}

bool SameMediaType(const AM_MEDIA_TYPE& a, const AM_MEDIA_TYPE& b) {
    // An empty block skips memcmp, so its pointer may be null. Differences in lSampleSize or pUnk
    // do not count.
    return a.majortype == b.majortype && a.subtype == b.subtype && a.formattype == b.formattype &&
           a.cbFormat == b.cbFormat && (a.cbFormat == 0 || std::memcmp(a.pbFormat, b.pbFormat, a.cbFormat) == 0);
}
} // namespace tlx::dshow
