/*
 * Lists the devices of DirectShow categories and wraps the filter mapper for searches by pin types
 * and merit. Create must succeed before a category can be read; after that, counting, naming and
 * searching call Enumerate themselves. Enumerate fills one list per category and later calls reuse
 * it, so a device that appears afterwards is not picked up.
 */
#include "media/xSystemDeviceEnum.h"

#include "media/xBaseFilter.h"
#include "platform/com/ComApi.h"

namespace DirectShow {

xSystemDeviceEnum::DEVICE::~DEVICE() {
    if (Moniker)
        Moniker->Release();
    if (Extra)
        Extra->Release();
}

// Takes over the caller's reference without AddRef. Setting the same pointer again doesn't release
// it.
void xSystemDeviceEnum::DEVICE::SetMoniker(IMoniker* moniker) {
    if (Moniker && Moniker != moniker)
        Moniker->Release();
    Moniker = moniker;
}

xSystemDeviceEnum::~xSystemDeviceEnum() {
    // The map holds plain pointers, so the lists have to be deleted one by one.
    for (int i = 0; i < m_lists.GetCount(); ++i)
        delete m_lists.GetAt(i);
    if (m_enum)
        m_enum->Release();
}

bool xSystemDeviceEnum::Create() {
    // The names are entered once, while the enumerator is replaced on every call. Lists already
    // filled stay as they are.
    if (m_names.GetCount() == 0) {
        m_names[CLSID_LegacyAmFilterCategory] = "DirectShow Filters";
        m_names[CLSID_AudioInputDeviceCategory] = "Audio Capture Sources";
        m_names[CLSID_AudioCompressorCategory] = "Audio Compressors";
        m_names[CLSID_AudioRendererCategory] = "Audio Renderers";
        m_names[CLSID_DeviceControlCategory] = "Device Control Filters";
        m_names[CLSID_VideoInputDeviceCategory] = "Video Capture Sources";
        m_names[CLSID_VideoCompressorCategory] = "Video Compressors";
    }
    if (m_enum) {
        m_enum->Release();
        m_enum = nullptr;
    }
    ICreateDevEnum* e = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                                  reinterpret_cast<void**>(&e));
    if (hr >= 0)
        m_enum = e;
    return Succeeded(hr);
}

const char* xSystemDeviceEnum::GetCategoryName(const GUID& category) {
    CString* name = m_names.Find(category);
    // The text belongs to the map and must not be freed; a category without an entry gives null.
    return name ? static_cast<const char*>(*name) : nullptr;
}

xSystemDeviceEnum::DeviceList* xSystemDeviceEnum::ListOf(const GUID& category, bool create) {
    if (DeviceList** list = m_lists.Find(category))
        return *list;
    if (!create)
        return nullptr;
    DeviceList* list = new DeviceList();
    m_lists[category] = list;
    return list;
}

bool xSystemDeviceEnum::Enumerate(const GUID& category) {
    if (!m_enum)
        return false;
    if (ListOf(category, false))
        return true;
    IBindCtx* context = nullptr;
    CreateBindCtx(0, &context);
    IEnumMoniker* e = nullptr;
    HRESULT hr = m_enum->CreateClassEnumerator(category, &e, 0);
    // An empty category answers with a success code but no enumerator. The result is then true
    // though no list is made, and the category is asked again next time.
    if (!e) {
        if (context)
            context->Release();
        return Succeeded(hr);
    }
    DeviceList* list = ListOf(category, true);
    e->Reset();
    IMoniker* moniker = nullptr;
    while (e->Next(1, &moniker, nullptr) == S_OK && moniker) {
        LPOLESTR name = nullptr;
        moniker->GetDisplayName(context, nullptr, &name);
        CString displayName(name ? tlx::com::FromOle(name).c_str() : "");
        if (name)
            CoTaskMemFree(name);
        // Entries are keyed by display name, so a repeated name reuses its entry and SetMoniker
        // releases the earlier moniker.
        DEVICE& device = (*list)[displayName];
        device.SetMoniker(moniker); // the list owns this reference now
        device.DisplayName = displayName;
        IPropertyBag* bag = nullptr;
        // A device whose property bag can't be opened stays in the list, with its display name and
        // moniker only.
        if (moniker->BindToStorage(context, nullptr, IID_IPropertyBag, reinterpret_cast<void**>(&bag)) >= 0 && bag) {
            bool found = false;
            std::string text = ReadBagText(bag, u"FriendlyName", &found);
            if (found)
                device.FriendlyName = text.c_str();
            text = ReadBagText(bag, u"DevicePath", &found);
            if (found)
                device.DevicePath = text.c_str();
            bag->Release();
        }
        // The device holds the reference now; clearing the variable keeps the loop test from
        // seeing the old pointer.
        moniker = nullptr;
    }
    e->Release();
    if (context)
        context->Release();
    // Sorting comes last, so the positions used by GetAt and Find refer to the sorted list.
    list->SortByColumn(0);
    return true;
}

int xSystemDeviceEnum::GetCount(const GUID& category) {
    if (!m_enum)
        return 0;
    Enumerate(category);
    DeviceList* list = ListOf(category, false);
    return list ? list->GetCount() : 0;
}

const char* xSystemDeviceEnum::GetAt(const GUID& category, int position) {
    if (!m_enum)
        return nullptr;
    Enumerate(category);
    DeviceList* list = ListOf(category, false);
    if (!list || position < 0 || position >= list->GetCount())
        return nullptr;
    // The text belongs to the list entry, so the caller must not free it.
    return list->GetAt(position).DisplayName;
}

int xSystemDeviceEnum::Find(const GUID& category, const char* devicePath, const char* friendlyName,
                            const char* displayName) {
    if (!m_enum)
        return -1;
    Enumerate(category);
    DeviceList* list = ListOf(category, false);
    if (!list)
        return -1;
    for (int i = 0; i < list->GetCount(); ++i) {
        DEVICE& d = list->GetAt(i);
        // One matching key is enough, and null keys are skipped. Given both a path and a friendly
        // name, an earlier device with that name wins over a later one with that path.
        if ((devicePath && d.DevicePath == devicePath) || (friendlyName && d.FriendlyName == friendlyName) ||
            (displayName && d.DisplayName == displayName))
            return i;
    }
    return -1;
}

iMapServer* xSystemDeviceEnum::GetDevices(const GUID& category, const char* displayName) {
    Enumerate(category);
    // Never answers null: a category without devices gets an empty list here, which Enumerate then
    // takes as already filled. The list stays owned by this object.
    DeviceList* list = ListOf(category, true);
    if (displayName) {
        int position = Find(category, nullptr, nullptr, displayName);
        if (position >= 0)
            list->SetPos(position, 0);
        else
            list->SetCurrent(nullptr); // the list model's SetPos keeps the old current item for -1
    }
    return list;
}

FilterMapper::FilterMapper(bool create) {
    if (create)
        Create();
}

void FilterMapper::Release() {
    if (m_mapper)
        m_mapper->Release();
    m_mapper = nullptr;
}

bool FilterMapper::Create() {
    // The old mapper goes first, so a failed creation leaves none and EnumMatchingFilters answers
    // false.
    Release();
    IFilterMapper2* mapper = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                                  reinterpret_cast<void**>(&mapper));
    if (hr >= 0)
        m_mapper = mapper;
    return hr >= 0 && m_mapper;
}

bool FilterMapper::EnumMatchingFilters(IEnumMoniker** out, DWORD flags, BOOL exactMatch, DWORD minMerit,
                                       BOOL inputNeeded, DWORD inputTypes, const GUID* inputPairs,
                                       const REGPINMEDIUM* inputMedium, const CLSID* inputCategory, BOOL render,
                                       BOOL outputNeeded, DWORD outputTypes, const GUID* outputPairs,
                                       const REGPINMEDIUM* outputMedium, const CLSID* outputCategory) {
    if (!m_mapper)
        return false;
    // The arguments go through unchanged. An enumerator returned in out belongs to the caller, who
    // has to release it.
    return Succeeded(m_mapper->EnumMatchingFilters(out, flags, exactMatch, minMerit, inputNeeded, inputTypes,
                                                   inputPairs, inputMedium, inputCategory, render, outputNeeded,
                                                   outputTypes, outputPairs, outputMedium, outputCategory));
}

} // namespace DirectShow
