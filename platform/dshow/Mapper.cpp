// The filter mapper (CLSID_FilterMapper2) and the system device enumerator
// (CLSID_SystemDeviceEnum), both reading the registrations in the registry, so that a merit the
// program changes takes effect at once.
#include "platform/dshow/Mapper.h"

#include "platform/com/ComApi.h"
#include "platform/dshow/DeviceMoniker.h"
#include "platform/dshow/Enumerators.h"
#include "platform/dshow/FilterData.h"

#include <algorithm>

namespace tlx::dshow {
namespace {

// Answers two questions from the stored registrations: which filters take or give certain media
// types, and which devices a category holds. Both enumerators read the category, turn the records
// that qualify into monikers, and wrap these in a CEnumMonikers for the caller. In the mapper a
// filter must first pass the merit limit, then have fitting pins, tested by PinMatches and
// TypeMatches, and is then sorted by merit. No list is kept between calls.
bool TypeMatches(const std::pair<GUID, GUID>& registered, const GUID& major, const GUID& minor, bool exact) {
    // A GUID_NULL in the question fits any registered value, even in exact mode; a registered
    // GUID_NULL is a wildcard only when exact is false.
    auto one = [&](const GUID& reg, const GUID& asked) {
        return asked == GUID_NULL || reg == asked || (!exact && reg == GUID_NULL);
    };
    return one(registered.first, major) && one(registered.second, minor);
}

// types holds major and minor GUIDs in turn, so count is the number of pairs: a count of 2 reads
// elements 0 to 3.
bool PinMatches(const RegisteredPin& pin, bool output, bool render, DWORD count, const GUID* types, bool exact) {
    if (((pin.flags & REG_PINFLAG_B_OUTPUT) != 0) != output)
        return false;
    if (render && !(pin.flags & REG_PINFLAG_B_RENDERER))
        return false;
    // No types asked for means that direction and renderer flag alone decide, and types is not
    // touched.
    if (count == 0)
        return true;
    for (const auto& t : pin.types)
        for (DWORD i = 0; i < count; ++i)
            if (TypeMatches(t, types[2 * i], types[2 * i + 1], exact))
                return true;
    return false;
}

class FilterMapper final : public IFilterMapper2 {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IFilterMapper2)
            return GiveInterface(static_cast<IFilterMapper2*>(this), ppv);
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    TLX_COM_REFCOUNTED
    HRESULT CreateCategory(REFCLSID, DWORD, LPCWSTR) override { return S_OK; }
    HRESULT UnregisterFilter(const CLSID*, LPCOLESTR, REFCLSID) override { return E_NOTIMPL; }
    HRESULT RegisterFilter(REFCLSID clsidFilter, LPCWSTR Name, IMoniker** ppMoniker, const CLSID* pclsidCategory,
                           LPCOLESTR szInstance, const REGFILTER2* prf2) override {
        // Only the version 2 layout is accepted, since the loop below reads rgPins2 and cPins2.
        if (!prf2 || prf2->dwVersion != 2)
            return E_INVALIDARG;
        RegisteredFilter f;
        f.clsid = clsidFilter;
        f.friendlyName = Name ? tlx::com::FromOle(Name) : std::string();
        // Without an instance name the class id text is used, so the same filter gets the same
        // name each time.
        f.instance = szInstance ? tlx::com::FromOle(szInstance) : tlx::com::GuidToString(clsidFilter);
        f.merit = prf2->dwMerit;
        for (ULONG i = 0; i < prf2->cPins2; ++i) {
            const REGFILTERPINS2& p = prf2->rgPins2[i];
            RegisteredPin pin;
            pin.flags = p.dwFlags;
            // A missing GUID pointer becomes GUID_NULL, which TypeMatches treats as a wildcard in
            // a search that is not exact.
            for (UINT j = 0; j < p.nMediaTypes; ++j)
                pin.types.emplace_back(p.lpMediaType[j].clsMajorType ? *p.lpMediaType[j].clsMajorType : GUID_NULL,
                                       p.lpMediaType[j].clsMinorType ? *p.lpMediaType[j].clsMinorType : GUID_NULL);
            f.pins.push_back(std::move(pin));
        }
        const CLSID& category = pclsidCategory ? *pclsidCategory : CLSID_LegacyAmFilterCategory;
        CompletePendingRegistrations(); // a deferred record does not overwrite this one later
        HRESULT hr = WriteRegistration(category, f);
        // Made only after the record is stored, since the moniker refers to it by category and
        // instance.
        if (SUCCEEDED(hr) && ppMoniker)
            *ppMoniker = CreateDeviceMoniker(category, f.instance);
        return hr;
    }
    HRESULT EnumMatchingFilters(IEnumMoniker** ppEnum, DWORD, BOOL bExactMatch, DWORD dwMerit, BOOL bInputNeeded,
                                DWORD cInputTypes, const GUID* pInputTypes, const REGPINMEDIUM*, const CLSID*,
                                BOOL bRender, BOOL bOutputNeeded, DWORD cOutputTypes, const GUID* pOutputTypes,
                                const REGPINMEDIUM*, const CLSID*) override {
        if (!ppEnum)
            return E_POINTER;
        std::vector<RegisteredFilter> matches;
        for (RegisteredFilter& f : ReadCategory(CLSID_LegacyAmFilterCategory)) {
            // The limit itself passes: to leave out a given merit, the caller asks for that value
            // plus one.
            if (f.merit < dwMerit)
                continue;
            // One fitting pin is enough, and the input and output tests may be met by different
            // pins.
            auto any = [&](bool output, bool render, DWORD n, const GUID* types) {
                return std::any_of(f.pins.begin(), f.pins.end(), [&](const RegisteredPin& p) {
                    return PinMatches(p, output, render, n, types, bExactMatch != FALSE);
                });
            };
            // bRender matters only when an input is required; outputs are tested without it.
            if (bInputNeeded && !any(false, bRender != FALSE, cInputTypes, pInputTypes))
                continue;
            if (bOutputNeeded && !any(true, false, cOutputTypes, pOutputTypes))
                continue;
            matches.push_back(std::move(f));
        }
        // Highest merit first, and equal merits keep the order in which they were read. Merits 2,
        // 5, 2 come out as 5, then the first 2, then the second.
        std::stable_sort(matches.begin(), matches.end(),
                         [](const RegisteredFilter& a, const RegisteredFilter& b) { return a.merit > b.merit; });
        std::vector<IMoniker*> monikers;
        for (const RegisteredFilter& f : matches)
            monikers.push_back(CreateDeviceMoniker(CLSID_LegacyAmFilterCategory, f.instance));
        *ppEnum = new CEnumMonikers(monikers);
        // Drops the references held by this list; the enumerator must hold its own for the
        // monikers to outlive the loop.
        for (IMoniker* m : monikers)
            m->Release();
        return S_OK;
    }

private:
    // Private, so the object cannot live on the stack or be deleted from outside; its lifetime
    // ends through the reference count.
    ~FilterMapper() = default;
    RefCount m_refs;
};

class DeviceEnumerator final : public ICreateDevEnum {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_ICreateDevEnum)
            return GiveInterface(static_cast<ICreateDevEnum*>(this), ppv);
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    TLX_COM_REFCOUNTED
    HRESULT CreateClassEnumerator(REFCLSID category, IEnumMoniker** ppEnumMoniker, DWORD) override {
        if (!ppEnumMoniker)
            return E_POINTER;
        *ppEnumMoniker = nullptr;
        std::vector<IMoniker*> monikers;
        for (const RegisteredFilter& f : ReadCategory(category))
            monikers.push_back(CreateDeviceMoniker(category, f.instance));
        // An empty category is a success code with a null enumerator, so callers must test for
        // S_OK before using the pointer. EnumMatchingFilters differs: it returns an enumerator
        // even when nothing matched.
        if (monikers.empty())
            return S_FALSE;
        *ppEnumMoniker = new CEnumMonikers(monikers);
        for (IMoniker* m : monikers)
            m->Release();
        return S_OK;
    }

private:
    ~DeviceEnumerator() = default;
    RefCount m_refs;
};

} // namespace

// Handed out as IUnknown; the caller reaches the mapper's methods through QueryInterface with
// IID_IFilterMapper2.
IUnknown* CreateFilterMapper() {
    return static_cast<IFilterMapper2*>(new FilterMapper);
}

IUnknown* CreateDeviceEnumerator() {
    return static_cast<ICreateDevEnum*>(new DeviceEnumerator);
}

} // namespace tlx::dshow
