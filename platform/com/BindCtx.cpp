// Bind contexts (they hold bound objects until released), display-name parsing through the
// registered parsers, and the running object table that is not available here.
#include "platform/com/ComApi.h"
#include "platform/com/Moniker.h"

#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace tlx::com {
namespace {

// Holds one reference for each entry in m_bound, given back by a revoke, by ReleaseBoundObjects or
// by the destructor.
class BindCtx final : public IBindCtx {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IBindCtx)
            return GiveInterface(static_cast<IBindCtx*>(this), ppv);
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    TLX_COM_REFCOUNTED
    HRESULT RegisterObjectBound(IUnknown* punk) override {
        if (!punk)
            return E_INVALIDARG;
        punk->AddRef();
        m_bound.push_back(punk);
        return S_OK;
    }
    HRESULT RevokeObjectBound(IUnknown* punk) override {
        // Takes out the first match and no more: an object registered twice is listed twice and
        // needs two revokes.
        for (auto it = m_bound.begin(); it != m_bound.end(); ++it)
            if (*it == punk) {
                // Erased before the Release, which may destroy the object, so the list never holds
                // a pointer to a dead one.
                m_bound.erase(it);
                punk->Release();
                return S_OK;
            }
        return MK_E_NOOBJECT;
    }
    HRESULT ReleaseBoundObjects() override {
        for (IUnknown* p : m_bound)
            p->Release();
        m_bound.clear();
        return S_OK;
    }
    HRESULT SetBindOptions(BIND_OPTS* opts) override {
        if (!opts)
            return E_INVALIDARG;
        m_opts = *opts;
        return S_OK;
    }
    HRESULT GetBindOptions(BIND_OPTS* opts) override {
        if (!opts)
            return E_INVALIDARG;
        *opts = m_opts;
        return S_OK;
    }
    // The :: reaches the free function, which this member's name would otherwise hide.
    HRESULT GetRunningObjectTable(IRunningObjectTable** pprot) override { return ::GetRunningObjectTable(0, pprot); }
    HRESULT RegisterObjectParam(LPOLESTR, IUnknown*) override { return E_NOTIMPL; }
    HRESULT GetObjectParam(LPOLESTR, IUnknown** ppunk) override {
        if (ppunk)
            *ppunk = nullptr;
        return E_FAIL;
    }
    HRESULT EnumObjectParam(IEnumString** ppenum) override {
        if (ppenum)
            *ppenum = nullptr;
        return E_NOTIMPL;
    }
    HRESULT RevokeObjectParam(LPOLESTR) override { return S_FALSE; }

private:
    // References still held are given back here. After an explicit ReleaseBoundObjects the list is
    // empty, so nothing is released twice.
    ~BindCtx() { ReleaseBoundObjects(); }
    RefCount m_refs;
    std::vector<IUnknown*> m_bound;
    BIND_OPTS m_opts{sizeof(BIND_OPTS), 0, 2 /* STGM_READWRITE */, 0};
};

// Guards the map returned by Parsers(); take it before calling that function.
std::mutex g_parserLock;
// The map is built on first use, so a parser can be registered from another file's static
// initialiser, whatever the order in which they run.
std::map<std::string, DisplayNameParser>& Parsers() {
    static std::map<std::string, DisplayNameParser> parsers;
    return parsers;
}

} // namespace

void RegisterDisplayNameParser(const std::string& prefix, DisplayNameParser parser) {
    std::lock_guard<std::mutex> lock(g_parserLock);
    Parsers()[prefix] = parser;
}

} // namespace tlx::com

HRESULT CreateBindCtx(DWORD, LPBC* ppbc) {
    if (!ppbc)
        return E_INVALIDARG;
    *ppbc = new tlx::com::BindCtx;
    return S_OK;
}

// Picks a parser by the prefix of the name and hands it the whole name; pbc is checked for null
// but not passed on. On success *pchEaten is the full length in 16-bit units, not in UTF-8 bytes.
// When no parser matches or the parser returns null, it stays 0 and *ppmk stays null.
HRESULT MkParseDisplayName(LPBC pbc, LPCOLESTR szUserName, ULONG* pchEaten, LPMONIKER* ppmk) {
    if (!pbc || !szUserName || !pchEaten || !ppmk)
        return E_INVALIDARG;
    *ppmk = nullptr;
    *pchEaten = 0;
    std::string name = tlx::com::FromOle(szUserName);
    tlx::com::DisplayNameParser parser = nullptr;
    {
        // The lock covers the search alone. The parser runs after it is released, so it may itself
        // register parsers without a deadlock.
        std::lock_guard<std::mutex> lock(tlx::com::g_parserLock);
        // There is no break, so the last match wins. The map sorts a shorter prefix before a
        // longer one that starts with it, so the longest match is taken: for "ab:cd:x", the prefix
        // "ab:" is found first and "ab:cd:" then replaces it.
        for (auto& [prefix, p] : tlx::com::Parsers())
            if (name.compare(0, prefix.size(), prefix) == 0)
                parser = p;
    }
    if (!parser)
        return MK_E_SYNTAX;
    *ppmk = parser(name);
    if (!*ppmk)
        return MK_E_SYNTAX;
    *pchEaten = ULONG(tlx::com::ToOle(name).size());
    return S_OK;
}

HRESULT GetRunningObjectTable(DWORD, IRunningObjectTable** pprot) {
    if (pprot)
        *pprot = nullptr;
    return E_NOTIMPL;
}

HRESULT CreateItemMoniker(LPCOLESTR, LPCOLESTR, LPMONIKER* ppmk) {
    if (ppmk)
        *ppmk = nullptr;
    return E_NOTIMPL;
}
