// The wrapper every interface of the media layer is held by: a borrowed source object, asked for
// its interface the first time the interface is needed, and one owned interface reference. Failed
// calls become return values (or an xDXError while ThrowErrors is on).
#pragma once

#include "media/xDXError.h"
#include "platform/dshow/Interfaces.h"

namespace DirectShow {

// Off at start and kept off by the system; while on, a failed call (other than E_NOINTERFACE)
// throws an xDXError.
extern bool ThrowErrors;

// The shared ending of every wrapper call: true for a success code.
bool Succeeded(HRESULT hr);

template <class I, const IID& Iid> class DSIntWrapper {
public:
    explicit DSIntWrapper(IUnknown* source = nullptr) : m_source(source) {}
    DSIntWrapper(const DSIntWrapper&) = delete;
    DSIntWrapper& operator=(const DSIntWrapper&) = delete;
    virtual ~DSIntWrapper() { ReleaseHeld(); }

    virtual void Attach(IUnknown* source) {
        if (m_int)
            m_int->Release();
        m_int = nullptr;
        m_source = source;
    }
    virtual bool Query() {
        if (!m_source)
            return false;
        void* p = nullptr;
        if (m_source->QueryInterface(Iid, &p) >= 0 && p)
            m_int = static_cast<I*>(p);
        return m_int != nullptr;
    }
    virtual bool IsValid() {
        if (!m_int && m_source)
            Query();
        return m_int != nullptr;
    }
    virtual bool IsValidAnd(bool flag) { return IsValid() && flag; }
    virtual bool Release() { return ReleaseHeld(); }

    // The interface without a new reference; null when the source lacks it.
    I* Get() {
        if (!m_int && m_source)
            Query();
        return m_int;
    }
    bool QueryInterface(REFIID iid, void** out) { return m_int && m_int->QueryInterface(iid, out) == S_OK; }
    IUnknown* Source() const { return m_source; }

protected:
    // Shared by Assign of the derived classes: this wrapper takes the other's interface (one
    // more reference) or, when it holds none, its source.
    void AssignFrom(DSIntWrapper& other) {
        if (&other == this)
            return;
        Release();
        if (other.m_int) {
            m_int = other.m_int;
            m_int->AddRef();
        } else {
            m_source = other.m_source;
        }
    }
    bool ReleaseHeld() {
        m_source = nullptr;
        if (!m_int)
            return false;
        try {
            m_int->Release();
        } catch (...) {
        }
        m_int = nullptr;
        return true;
    }

    IUnknown* m_source = nullptr;
    I* m_int = nullptr;
};

// A wrapper class of one interface: the template with Assign, and copies made through Assign.
template <class I, const IID& Iid> class Wrapper : public DSIntWrapper<I, Iid> {
public:
    explicit Wrapper(IUnknown* source = nullptr) : DSIntWrapper<I, Iid>(source) {}
    Wrapper(const Wrapper& other) : DSIntWrapper<I, Iid>(nullptr) { this->AssignFrom(const_cast<Wrapper&>(other)); }
    Wrapper& operator=(const Wrapper& other) { return Assign(other); }
    virtual Wrapper& Assign(const Wrapper& other) {
        this->AssignFrom(const_cast<Wrapper&>(other));
        return *this;
    }
};

} // namespace DirectShow
