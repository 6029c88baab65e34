// IUnknown, the reference-counting helpers every object of the media layer uses, and a small
// owning pointer. Objects start with one reference, which their creator hands on or releases.
#pragma once

#include "platform/com/Guids.h"
#include "platform/com/ComErrors.h"

#include <atomic>
#include <utility>

#define STDMETHODCALLTYPE
#define STDMETHOD(name) virtual HRESULT name
#define STDMETHOD_(type, name) virtual type name

struct IUnknown {
    virtual HRESULT QueryInterface(REFIID riid, void** ppv) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;
};
typedef IUnknown* LPUNKNOWN;

namespace tlx::com {
// Number of reference-counted objects of the layer alive now; tests check it returns to where it was.
long LiveObjects();

// A reference count that also keeps LiveObjects() up to date.
class RefCount {
public:
    RefCount();
    ~RefCount();
    RefCount(const RefCount&) = delete;
    RefCount& operator=(const RefCount&) = delete;
    ULONG Increment() { return ++m_count; }
    ULONG Decrement() { return --m_count; }

private:
    std::atomic<ULONG> m_count{1};
};

// QueryInterface's answer for a matched identifier: `*ppv` gets `object` with one more reference.
template <class T> HRESULT GiveInterface(T* object, void** ppv) {
    *ppv = object;
    object->AddRef();
    return S_OK;
}

// Stores `value` in `*slot`, taking a reference on it and dropping the one held before.
template <class T> void ReplaceInterface(T** slot, T* value) {
    if (value)
        value->AddRef();
    if (*slot)
        (*slot)->Release();
    *slot = value;
}

// The out-parameter form: `*out` gets `value` (null allowed) with a reference for the caller.
template <class T> HRESULT HandOut(T* value, T** out) {
    if (!out)
        return E_POINTER;
    *out = value;
    if (value)
        value->AddRef();
    return S_OK;
}

// Owning interface pointer: one reference while set.
template <class T> class ComPtr {
public:
    ComPtr() = default;
    ComPtr(T* p) : m_p(p) {
        if (m_p)
            m_p->AddRef();
    }
    ComPtr(const ComPtr& o) : ComPtr(o.m_p) {}
    ComPtr(ComPtr&& o) noexcept : m_p(std::exchange(o.m_p, nullptr)) {}
    ~ComPtr() { Reset(); }
    ComPtr& operator=(ComPtr o) {
        std::swap(m_p, o.m_p);
        return *this;
    }
    // Takes over a reference the caller already holds.
    static ComPtr Adopt(T* p) {
        ComPtr r;
        r.m_p = p;
        return r;
    }
    void Reset() {
        if (m_p)
            std::exchange(m_p, nullptr)->Release();
    }
    T** operator&() {
        Reset();
        return &m_p;
    }
    T* Get() const { return m_p; }
    T* operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    T* Detach() { return std::exchange(m_p, nullptr); }
    template <class U> ComPtr<U> As(REFIID iid) const {
        ComPtr<U> r;
        if (m_p)
            m_p->QueryInterface(iid, reinterpret_cast<void**>(&r));
        return r;
    }

private:
    T* m_p = nullptr;
};
} // namespace tlx::com

// AddRef and Release of a class with a `tlx::com::RefCount m_refs` member; the last Release deletes.
#define TLX_COM_REFCOUNTED                                                                                             \
    ULONG AddRef() override {                                                                                          \
        return m_refs.Increment();                                                                                     \
    }                                                                                                                  \
    ULONG Release() override {                                                                                         \
        ULONG r = m_refs.Decrement();                                                                                  \
        if (r == 0)                                                                                                    \
            delete this;                                                                                               \
        return r;                                                                                                      \
    }
