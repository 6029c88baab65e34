/*
 * Names a registered filter by category and instance and reaches its registry values through that
 * name. Binding to storage checks that the registration key exists and returns a property bag over
 * it; binding to an object reads "CLSID" from such a bag and creates that class. The display name
 * joins the same two parts, so parsing it gives back an equal moniker. Monikers and bags keep only
 * strings and ids, never an open key, so each access sees the registry as it is then.
 */
#include "platform/dshow/DeviceMoniker.h"

#include "platform/com/ComApi.h"
#include "platform/dshow/FilterData.h"
#include "platform/win32/Registry.h"

#include <cstring>

namespace tlx::dshow {
namespace {

constexpr const char* kPrefix = "@device:sw:";

// Keeps the key's path and opens the key anew for every read, so a registration removed after
// binding makes Read fail with E_FAIL.
class RegistryPropertyBag final : public IPropertyBag {
public:
    explicit RegistryPropertyBag(std::string path) : m_path(std::move(path)) {}
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IPropertyBag)
            return GiveInterface(static_cast<IPropertyBag*>(this), ppv);
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    TLX_COM_REFCOUNTED

    HRESULT Read(LPCOLESTR name, VARIANT* var, IErrorLog*) override {
        if (!name || !var)
            return E_POINTER;
        HKEY key = nullptr;
        if (RegOpenKeyEx(HKEY_CLASSES_ROOT, m_path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
            return E_FAIL;
        std::string value = tlx::com::FromOle(name);
        DWORD type = 0, cb = 0;
        // The first query, without a buffer, only learns the size; the second fetches the data.
        // The extra byte keeps the buffer non-empty even for a value of zero length.
        LONG r = RegQueryValueEx(key, value.c_str(), nullptr, &type, nullptr, &cb);
        std::vector<BYTE> data(cb + 1);
        if (r == ERROR_SUCCESS)
            r = RegQueryValueEx(key, value.c_str(), nullptr, &type, data.data(), &cb);
        RegCloseKey(key);
        if (r != ERROR_SUCCESS)
            return E_INVALIDARG;
        // The old content is released only once the value has been read, so a failed read leaves
        // the variant as it was. The caller must have initialised it, since clearing garbage could
        // free a stray pointer.
        VariantClear(var);
        if (type == REG_SZ) {
            // The stored size normally counts the terminator: "abc" takes 4 bytes and yields 3
            // characters. Bounding the scan by cb also handles a string stored without one.
            std::string text(reinterpret_cast<char*>(data.data()), strnlen(reinterpret_cast<char*>(data.data()), cb));
            std::u16string wide = tlx::com::ToOle(text);
            var->vt = VT_BSTR;
            var->bstrVal = SysAllocStringLen(wide.data(), UINT(wide.size()));
        } else if (type == REG_DWORD && cb == 4) {
            var->vt = VT_I4;
            std::memcpy(&var->lVal, data.data(), 4);
        } else {
            // Every other type, including a DWORD whose size is not 4, comes back as its raw
            // bytes.
            var->vt = VT_ARRAY | VT_UI1;
            var->parray = SafeArrayCreateVector(VT_UI1, 0, cb);
            if (var->parray)
                std::memcpy(var->parray->pvData, data.data(), cb);
        }
        return S_OK;
    }
    HRESULT Write(LPCOLESTR, VARIANT*) override { return E_NOTIMPL; }

private:
    // Private, so outside code cannot delete the object or put it on the stack; it ends through
    // its reference count.
    ~RegistryPropertyBag() = default;
    RefCount m_refs;
    std::string m_path;
};

class DeviceMoniker final : public IMoniker {
public:
    DeviceMoniker(REFCLSID category, std::string instance) : m_category(category), m_instance(std::move(instance)) {}

    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IPersist || riid == IID_IPersistStream || riid == IID_IMoniker)
            return GiveInterface(static_cast<IMoniker*>(this), ppv);
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    TLX_COM_REFCOUNTED
    HRESULT GetClassID(CLSID* id) override {
        if (!id)
            return E_POINTER;
        *id = CLSID_CDeviceMoniker;
        return S_OK;
    }
    HRESULT IsDirty() override { return S_FALSE; }
    HRESULT Load(IStream*) override { return E_NOTIMPL; }
    HRESULT Save(IStream*, BOOL) override { return E_NOTIMPL; }
    HRESULT GetSizeMax(ULARGE_INTEGER*) override { return E_NOTIMPL; }

    // Ignores the bind context and any moniker to the left, as the registry path is complete in
    // itself. The output is cleared first, so the early failures leave it null.
    HRESULT BindToObject(IBindCtx*, IMoniker*, REFIID riid, void** ppv) override {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        IPropertyBag* bag = nullptr;
        HRESULT hr = BindToStorage(nullptr, nullptr, IID_IPropertyBag, reinterpret_cast<void**>(&bag));
        if (FAILED(hr))
            return hr;
        VARIANT v;
        VariantInit(&v);
        hr = bag->Read(u"CLSID", &v, nullptr);
        bag->Release();
        CLSID clsid;
        // The checks run in this order because bstrVal is meaningful only for a VT_BSTR. A
        // missing, mistyped or malformed "CLSID" gives MK_E_NOOBJECT, while a failure to create
        // the class is passed on unchanged.
        if (FAILED(hr) || v.vt != VT_BSTR || FAILED(CLSIDFromString(v.bstrVal, &clsid))) {
            VariantClear(&v);
            return MK_E_NOOBJECT;
        }
        VariantClear(&v);
        return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, riid, ppv);
    }
    HRESULT BindToStorage(IBindCtx*, IMoniker*, REFIID riid, void** ppv) override {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        std::string path = CategoryInstancePath(m_category) + "\\" + m_instance;
        HKEY key = nullptr;
        // Opened only to prove that the registration exists; the bag opens its own handle later.
        if (RegOpenKeyEx(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
            return MK_E_NOOBJECT;
        RegCloseKey(key);
        IPropertyBag* bag = new RegistryPropertyBag(path);
        HRESULT hr = bag->QueryInterface(riid, ppv);
        // Gives up the creation reference. If the requested interface was refused, this destroys
        // the bag; otherwise the caller's reference keeps it.
        bag->Release();
        return hr;
    }
    HRESULT Reduce(IBindCtx*, DWORD, IMoniker**, IMoniker** reduced) override {
        if (!reduced)
            return E_POINTER;
        *reduced = this;
        // The caller receives a second reference to this same object and must release it.
        AddRef();
        return MK_S_REDUCED_TO_SELF;
    }
    HRESULT ComposeWith(IMoniker*, BOOL, IMoniker** out) override { return NotHere(out); }
    // Success with a null enumerator tells the caller that this moniker has no component parts.
    HRESULT Enum(BOOL, IEnumMoniker** out) override {
        if (out)
            *out = nullptr;
        return S_OK;
    }
    // Compares display names, so a moniker of another class can be equal too. The comparison is
    // case-sensitive, and a failure to get the other name counts as unequal.
    HRESULT IsEqual(IMoniker* other) override {
        if (!other)
            return S_FALSE;
        LPOLESTR a = nullptr, b = nullptr;
        GetDisplayName(nullptr, nullptr, &a);
        bool same =
            SUCCEEDED(other->GetDisplayName(nullptr, nullptr, &b)) && tlx::com::FromOle(a) == tlx::com::FromOle(b);
        CoTaskMemFree(a);
        CoTaskMemFree(b);
        return same ? S_OK : S_FALSE;
    }
    HRESULT Hash(DWORD* h) override {
        if (!h)
            return E_POINTER;
        *h = DWORD(std::hash<std::string>()(Display()));
        return S_OK;
    }
    HRESULT IsRunning(IBindCtx*, IMoniker*, IMoniker*) override { return S_FALSE; }
    HRESULT GetTimeOfLastChange(IBindCtx*, IMoniker*, FILETIME*) override { return E_NOTIMPL; }
    HRESULT Inverse(IMoniker** out) override { return NotHere(out); }
    HRESULT CommonPrefixWith(IMoniker*, IMoniker** out) override { return NotHere(out); }
    HRESULT RelativePathTo(IMoniker*, IMoniker** out) override { return NotHere(out); }
    HRESULT GetDisplayName(IBindCtx*, IMoniker*, LPOLESTR* name) override {
        if (!name)
            return E_POINTER;
        *name = tlx::com::TaskMemString(Display());
        return *name ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT ParseDisplayName(IBindCtx*, IMoniker*, LPOLESTR, ULONG*, IMoniker** out) override { return NotHere(out); }
    HRESULT IsSystemMoniker(DWORD* kind) override {
        if (kind)
            *kind = 0;
        return S_FALSE;
    }

private:
    // The severity bit is clear, so SUCCEEDED accepts this code.
    static constexpr HRESULT MK_S_REDUCED_TO_SELF = 0x000401E2L;
    ~DeviceMoniker() = default;
    static HRESULT NotHere(IMoniker** out) {
        if (out)
            *out = nullptr;
        return E_NOTIMPL;
    }
    std::string Display() const { return kPrefix + tlx::com::GuidToString(m_category) + "\\" + m_instance; }
    RefCount m_refs;
    CLSID m_category;
    std::string m_instance;
};

} // namespace

// The caller owns the returned reference. Nothing is looked up here; an instance that does not
// exist shows only when the moniker is bound.
IMoniker* CreateDeviceMoniker(REFCLSID category, const std::string& instance) {
    return new DeviceMoniker(category, instance);
}

// The moniker must not be null. A value that is not a string is treated like a missing one.
std::string FriendlyNameOf(IMoniker* moniker) {
    IPropertyBag* bag = nullptr;
    std::string name;
    if (SUCCEEDED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, reinterpret_cast<void**>(&bag)))) {
        VARIANT v;
        VariantInit(&v);
        if (SUCCEEDED(bag->Read(u"FriendlyName", &v, nullptr)) && v.vt == VT_BSTR)
            name = tlx::com::FromOle(v.bstrVal);
        VariantClear(&v);
        bag->Release();
    }
    return name;
}

IMoniker* ParseDeviceDisplayName(const std::string& name) {
    std::string prefix = kPrefix;
    if (name.compare(0, prefix.size(), prefix) != 0)
        return nullptr;
    std::string rest = name.substr(prefix.size());
    size_t slash = rest.find('\\');
    CLSID category;
    // Splits at the first backslash, so later ones stay in the instance name: "{category}\a\b"
    // gives "a\b". An empty instance or a category that is not a GUID is refused with null.
    if (slash == std::string::npos || slash + 1 >= rest.size() ||
        !tlx::com::GuidFromString(rest.substr(0, slash), &category))
        return nullptr;
    return new DeviceMoniker(category, rest.substr(slash + 1));
}

} // namespace tlx::dshow
