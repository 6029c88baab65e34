/*
 * Splits the input over the pin's buffers: each pass fills one sample up to its size, delivers it
 * and releases it, until nothing is left.
 */
#include "maker/filters/OutputBytes.h"

#include <algorithm>
#include <cstring>

namespace maker::filters {

HRESULT DeliverBytes(tlx::dshow::CBaseOutputPin& pin, const uint8_t* data, size_t size) {
    while (size > 0) {
        IMediaSample* sample = nullptr;
        HRESULT hr = pin.GetDeliveryBuffer(&sample);
        if (FAILED(hr))
            return hr;
        BYTE* dest = nullptr;
        sample->GetPointer(&dest);
        const size_t n = std::min(size, size_t(sample->GetSize()));
        std::memcpy(dest, data, n);
        sample->SetActualDataLength(long(n));
        sample->SetTime(nullptr, nullptr);
        hr = pin.Deliver(sample);
        sample->Release();
        // S_FALSE stops the run too, and the caller gets it back with the rest undelivered.
        if (hr != S_OK)
            return hr;
        data += n;
        size -= n;
    }
    return S_OK;
}

} // namespace maker::filters
