/*
 * Makes a DirectShow filter from a class identifier, a moniker, a display name or a search through
 * a device category, and keeps it in m_int. Each way first releases the filter held before. A
 * display name is resolved to a moniker and passed to CreateByMoniker with the vendor check on;
 * the category search binds its monikers itself and applies no vendor list.
 */
#include "media/xBaseFilter.h"

#include "media/MediaTrace.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComApi.h"

#include <algorithm>
#include <cctype>

namespace DirectShow {

namespace {
// Entries must be lower case: CreateByMoniker looks for them anywhere in the lowercased friendly
// name.
const char* const kRejectedVendors[] = {"cyberlink", "elecard", "intervideo", "ligos", "mainconcept",
                                        "moonlight", "sony",    "ulead",      "varodv"};

// The moniker's property bag; released when this goes.
struct Bag {
    IPropertyBag* bag = nullptr;
    ~Bag() {
        if (bag)
            bag->Release();
    }
};
} // namespace

// Presetting VT_BSTR asks the bag for a string. The text is converted before VariantClear frees
// it. `found` tells a property that is present but empty from one that is missing, of another type
// or null, since all of these return an empty text.
std::string ReadBagText(IPropertyBag* bag, const char16_t* name, bool* found) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    std::string text;
    bool ok = bag->Read(name, &v, nullptr) >= 0 && v.vt == VT_BSTR && v.bstrVal;
    if (ok)
        text = tlx::com::FromOle(v.bstrVal);
    VariantClear(&v);
    if (found)
        *found = ok;
    return text;
}

// Attaches the other wrapper's filter instead of creating a second one, and copies the texts with
// it. The copy constructor comes through here too.
xBaseFilter& xBaseFilter::operator=(const xBaseFilter& other) {
    if (&other == this)
        return *this;
    IBaseFilter* filter = const_cast<xBaseFilter&>(other).Get();
    Attach(filter);
    FriendlyName = other.FriendlyName;
    DevicePath = other.DevicePath;
    Description = other.Description;
    return *this;
}

void xBaseFilter::ClearTexts() {
    FriendlyName.clear();
    DevicePath.clear();
    Description.clear();
}

bool xBaseFilter::Create(REFCLSID clsid) {
    Release();
    IBaseFilter* filter = nullptr;
    HRESULT hr =
        CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, reinterpret_cast<void**>(&filter));
    if (hr >= 0)
        m_int = filter;
    return Succeeded(hr);
}

bool xBaseFilter::CreateByMoniker(IMoniker* moniker, bool rejectVendors) {
    Release();
    if (!moniker)
        return false;
    Bag bag;
    HRESULT hr = moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, reinterpret_cast<void**>(&bag.bag));
    if (!Succeeded(hr) || !bag.bag)
        return false;
    // The texts are read before the filter is bound, so the trace can name a filter that fails to
    // bind; they also stay set after such a failure.
    FriendlyName = ReadBagText(bag.bag, u"FriendlyName");
    Description = ReadBagText(bag.bag, u"Description");
    DevicePath = ReadBagText(bag.bag, u"DevicePath");
    IBaseFilter* filter = nullptr;
    hr = moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&filter));
    if (hr >= 0)
        m_int = filter;
    Trace("Trying %s = %x (0=ok)", FriendlyName.c_str(), static_cast<unsigned>(hr));
    if (hr == S_OK && rejectVendors) {
        std::string lower = FriendlyName;
        // The character goes through unsigned char because tolower is undefined for negative
        // values.
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        for (const char* vendor : kRejectedVendors) {
            if (lower.find(vendor) != std::string::npos) {
                Trace("Rejected %s [%s]", FriendlyName.c_str(), vendor);
                // The filter is already in m_int at this point, so refusing it means releasing it.
                Release();
                return false;
            }
        }
    }
    return Succeeded(hr);
}

bool xBaseFilter::CreateByDisplayName(const char* displayName) {
    Release();
    if (!displayName)
        return false;
    IBindCtx* context = nullptr;
    if (!Succeeded(CreateBindCtx(0, &context)) || !context)
        return false;
    IMoniker* moniker = nullptr;
    ULONG eaten = 0;
    std::u16string wide = tlx::com::ToOle(displayName);
    bool ok = false;
    if (MkParseDisplayName(context, wide.c_str(), &eaten, &moniker) >= 0 && moniker) {
        ok = CreateByMoniker(moniker, true);
        moniker->Release();
    }
    context->Release();
    return ok;
}

// `index` counts down on each device that does not match, and the one reached at 0 is taken. With
// index 2 the first two devices lower it to 0 and the third is chosen, unless a path or name
// matched earlier. Index 0 takes the first device whatever the texts say; a negative index
// searches by text alone.
bool xBaseFilter::CreateByFriendlyName(const GUID* category, const char* devicePath, const char* friendlyName,
                                       int index) {
    Release();
    if (!category)
        return false;
    ICreateDevEnum* devices = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                                  reinterpret_cast<void**>(&devices));
    if (!Succeeded(hr) || !devices)
        return false;
    IEnumMoniker* e = nullptr;
    hr = devices->CreateClassEnumerator(*category, &e, 0);
    devices->Release();
    // An empty category answers S_FALSE, a success code, with a null enumerator, so the pointer is
    // tested and not the result.
    if (!e) {
        Succeeded(hr);
        return false;
    }
    e->Reset();
    bool chosen = false;
    IMoniker* moniker = nullptr;
    while (!chosen && e->Next(1, &moniker, nullptr) == S_OK && moniker) {
        Bag bag;
        if (!Succeeded(
                moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, reinterpret_cast<void**>(&bag.bag))) ||
            !bag.bag) {
            // The break skips the release at the end of the loop. One unreadable device ends the
            // whole search.
            moniker->Release();
            break;
        }
        FriendlyName = ReadBagText(bag.bag, u"FriendlyName");
        Description = ReadBagText(bag.bag, u"Description");
        DevicePath = ReadBagText(bag.bag, u"DevicePath");
        chosen =
            index == 0 || (devicePath && DevicePath == devicePath) || (friendlyName && FriendlyName == friendlyName);
        if (chosen) {
            IBaseFilter* filter = nullptr;
            // The search stops at the chosen device even if binding fails; hr then carries the
            // failure to the final return, and the texts still name that device.
            hr = moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&filter));
            if (hr >= 0)
                m_int = filter;
        } else {
            --index;
        }
        moniker->Release();
        moniker = nullptr;
    }
    e->Release();
    if (!chosen) {
        ClearTexts(); // a failed search names no device
        return false;
    }
    return Succeeded(hr);
}

} // namespace DirectShow
