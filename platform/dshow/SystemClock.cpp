// The system reference clock: a monotonic 100-ns count.
#include "platform/dshow/SystemClock.h"

#include <chrono>

namespace tlx::dshow {

namespace {
// Only GetTime does real work; the advice methods refuse. Times are meaningful as differences,
// since the epoch of steady_clock is unspecified.
class SystemClock final : public IReferenceClock {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IReferenceClock)
            return GiveInterface(static_cast<IReferenceClock*>(this), ppv);
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    TLX_COM_REFCOUNTED
    HRESULT GetTime(REFERENCE_TIME* pTime) override {
        if (!pTime)
            return E_POINTER;
        // steady_clock does not jump when the wall clock is set, so waits computed from it stay
        // valid. The division drops the remainder: 1,234,567 ns becomes 12,345 units.
        auto now = std::chrono::steady_clock::now().time_since_epoch();
        *pTime = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() / 100;
        return S_OK;
    }
    // Nothing in the layer asks a clock for advice; renderers wait on their own.
    HRESULT AdviseTime(REFERENCE_TIME, REFERENCE_TIME, HEVENT, DWORD_PTR* cookie) override {
        if (cookie)
            *cookie = 0;
        return E_NOTIMPL;
    }
    HRESULT AdvisePeriodic(REFERENCE_TIME, REFERENCE_TIME, HSEMAPHORE, DWORD_PTR* cookie) override {
        if (cookie)
            *cookie = 0;
        return E_NOTIMPL;
    }
    // No advice is ever registered, so there is nothing to cancel.
    HRESULT Unadvise(DWORD_PTR) override { return S_FALSE; }

private:
    // Private, so outside code can neither delete the clock nor place it on the stack.
    ~SystemClock() = default;
    RefCount m_refs;
};
} // namespace

IUnknown* CreateSystemClock() {
    return static_cast<IReferenceClock*>(new SystemClock);
}

} // namespace tlx::dshow
