/*
 * Implements a small part of VARIANT and SAFEARRAY: holding, copying and freeing values. The
 * variant functions tell by `vt` what is owned, a string, an interface reference or a byte array,
 * and treat other types as plain values. An array is one block for the descriptor and one for the
 * data. Its cLocks, raised by SafeArrayAccessData and lowered by SafeArrayUnaccessData, must be
 * back at 0 before the array can be destroyed.
 */
#include "platform/com/Variant.h"

#include "platform/com/Unknown.h"

#include <cstdlib>
#include <cstring>

#define DISP_E_ARRAYISLOCKED ((HRESULT)0x8002000DL)

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lLbound, ULONG cElements) {
    if (vt != VT_UI1)
        return nullptr;
    auto* psa = static_cast<SAFEARRAY*>(std::calloc(1, sizeof(SAFEARRAY)));
    if (!psa)
        return nullptr;
    psa->cDims = 1;
    psa->cbElements = 1;
    psa->rgsabound[0] = {cElements, lLbound};
    // At least one byte, so that null means lack of memory even for an empty array; calloc sets
    // the elements to 0.
    psa->pvData = std::calloc(cElements ? cElements : 1, 1);
    if (!psa->pvData) {
        std::free(psa);
        return nullptr;
    }
    return psa;
}

HRESULT SafeArrayDestroy(SAFEARRAY* psa) {
    if (!psa)
        return S_OK;
    if (psa->cLocks)
        return DISP_E_ARRAYISLOCKED;
    std::free(psa->pvData);
    std::free(psa);
    return S_OK;
}

HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** ppvData) {
    if (!psa || !ppvData)
        return E_INVALIDARG;
    ++psa->cLocks;
    *ppvData = psa->pvData;
    return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* psa) {
    if (!psa || !psa->cLocks)
        return E_UNEXPECTED;
    --psa->cLocks;
    return S_OK;
}

// The bound is inclusive: lower bound 0 with 5 elements gives 4, and with no elements -1.
HRESULT SafeArrayGetUBound(SAFEARRAY* psa, UINT nDim, LONG* plUbound) {
    if (!psa || !plUbound || nDim != 1)
        return E_INVALIDARG;
    *plUbound = psa->rgsabound[0].lLbound + LONG(psa->rgsabound[0].cElements) - 1;
    return S_OK;
}

HRESULT SafeArrayGetLBound(SAFEARRAY* psa, UINT nDim, LONG* plLbound) {
    if (!psa || !plLbound || nDim != 1)
        return E_INVALIDARG;
    *plLbound = psa->rgsabound[0].lLbound;
    return S_OK;
}

void VariantInit(VARIANTARG* pvarg) {
    std::memset(pvarg, 0, sizeof *pvarg);
}

HRESULT VariantClear(VARIANTARG* pvarg) {
    if (!pvarg)
        return E_INVALIDARG;
    if (pvarg->vt == VT_BSTR)
        SysFreeString(pvarg->bstrVal);
    else if (pvarg->vt == VT_UNKNOWN && pvarg->punkVal)
        pvarg->punkVal->Release();
    else if (pvarg->vt == (VT_ARRAY | VT_UI1)) {
        // A locked array stops the clearing: the variant keeps its type and its array, and the
        // caller gets the error.
        HRESULT hr = SafeArrayDestroy(pvarg->parray);
        if (FAILED(hr))
            return hr;
    }
    VariantInit(pvarg);
    return S_OK;
}

HRESULT VariantCopy(VARIANTARG* dest, const VARIANTARG* src) {
    if (!dest || !src)
        return E_INVALIDARG;
    // Clearing first would free the very value to be copied.
    if (dest == src)
        return S_OK;
    HRESULT hr = VariantClear(dest);
    if (FAILED(hr))
        return hr;
    // The bitwise copy is enough for plain values; the owned kinds below get their own string,
    // reference or array. `dest` is already cleared, so running out of memory leaves it VT_EMPTY.
    VARIANT copy = *src;
    if (src->vt == VT_BSTR && src->bstrVal) {
        // Copied by byte length, so embedded zeros and an odd number of bytes survive.
        copy.bstrVal = SysAllocStringByteLen(reinterpret_cast<LPCSTR>(src->bstrVal), SysStringByteLen(src->bstrVal));
        if (!copy.bstrVal)
            return E_OUTOFMEMORY;
    } else if (src->vt == VT_UNKNOWN && src->punkVal) {
        src->punkVal->AddRef();
    } else if (src->vt == (VT_ARRAY | VT_UI1) && src->parray) {
        ULONG n = src->parray->rgsabound[0].cElements;
        copy.parray = SafeArrayCreateVector(VT_UI1, src->parray->rgsabound[0].lLbound, n);
        if (!copy.parray)
            return E_OUTOFMEMORY;
        std::memcpy(copy.parray->pvData, src->parray->pvData, n);
    }
    *dest = copy;
    return S_OK;
}
