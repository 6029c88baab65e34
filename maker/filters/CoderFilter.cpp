/*
 * Ends a coder run in two ways: the end of the stream finishes it into the output before the end
 * goes downstream, while Stop discards it without draining.
 */
#include "maker/filters/CoderFilter.h"

namespace maker::filters {

HRESULT CoderFilter::EndOfStream() {
    {
        std::lock_guard<std::mutex> lock(m_coderLock);
        if (m_run) {
            HRESULT hr = m_run->Finish(m_output);
            m_run.reset();
            if (FAILED(hr))
                NotifyEvent(EC_ERRORABORT, hr, 0);
        }
    }
    return CTransformFilter::EndOfStream();
}

HRESULT CoderFilter::Stop() {
    HRESULT hr = CTransformFilter::Stop();
    std::lock_guard<std::mutex> lock(m_coderLock);
    m_run.reset();
    return hr;
}

} // namespace maker::filters
