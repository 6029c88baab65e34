/*
 * Enumerates media types from a private list, so the caller's vector may change or go away
 * afterwards. The constructor fills that list through CopyMediaType and the destructor frees it
 * entry by entry. Next creates a separate media type for each slot it fills, and Clone copies the
 * list again together with the current position.
 */
#include "platform/dshow/Enumerators.h"

namespace tlx::dshow {

CEnumMediaTypes::CEnumMediaTypes(const std::vector<AM_MEDIA_TYPE>& types, size_t pos) : m_pos(pos) {
    for (const AM_MEDIA_TYPE& t : types) {
        AM_MEDIA_TYPE copy;
        if (SUCCEEDED(CopyMediaType(&copy, &t)))
            m_types.push_back(copy);
    }
}

CEnumMediaTypes::~CEnumMediaTypes() {
    for (AM_MEDIA_TYPE& t : m_types)
        FreeMediaType(t);
}

HRESULT CEnumMediaTypes::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IEnumMediaTypes)
        return GiveInterface(static_cast<IEnumMediaTypes*>(this), ppv);
    *ppv = nullptr;
    return E_NOINTERFACE;
}

HRESULT CEnumMediaTypes::Next(ULONG count, AM_MEDIA_TYPE** out, ULONG* fetched) {
    if (!out || (count > 1 && !fetched))
        return E_POINTER;
    ULONG n = 0;
    for (; n < count && m_pos < m_types.size(); ++m_pos) {
        out[n] = CreateMediaType(&m_types[m_pos]);
        // Leaving here skips both increments, so the type that could not be created is neither
        // counted nor passed over: the next call tries it again.
        if (!out[n])
            break;
        ++n;
    }
    if (fetched)
        *fetched = n;
    return n == count ? S_OK : S_FALSE;
}

HRESULT CEnumMediaTypes::Skip(ULONG count) {
    m_pos += count;
    // With three types and the position at 2, Skip(1) lands on 3, the end, and succeeds; Skip(2)
    // gives 4, is pulled back to 3 and returns S_FALSE.
    if (m_pos > m_types.size()) {
        m_pos = m_types.size();
        return S_FALSE;
    }
    return S_OK;
}

HRESULT CEnumMediaTypes::Clone(IEnumMediaTypes** ppEnum) {
    if (!ppEnum)
        return E_POINTER;
    *ppEnum = new CEnumMediaTypes(m_types, m_pos);
    return S_OK;
}

} // namespace tlx::dshow
