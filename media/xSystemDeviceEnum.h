// The installed filters and devices of a category, each category's list enumerated once and kept
// as a list model; and the filter mapper graph building asks for splitters.
#pragma once

#include "foundation/xNotifyMap.h"
#include "media/Wrappers.h"

namespace DirectShow {

class xSystemDeviceEnum {
public:
    class DEVICE : public iDisplayItem {
    public:
        DEVICE() = default;
        DEVICE(const DEVICE&) = delete;
        DEVICE& operator=(const DEVICE&) = delete;
        ~DEVICE() override;
        CString GetDisplayText(int) override { return FriendlyName; }
        // Takes over one reference on the moniker, releasing one held before.
        void SetMoniker(IMoniker* moniker);

        CString FriendlyName;
        CString DevicePath;
        CString DisplayName;
        IMoniker* Moniker = nullptr;
        IUnknown* Extra = nullptr;
    };
    typedef xNotifyMap<CString, LPCSTR, DEVICE, DEVICE&> DeviceList;

    xSystemDeviceEnum() = default;
    ~xSystemDeviceEnum();
    xSystemDeviceEnum(const xSystemDeviceEnum&) = delete;
    xSystemDeviceEnum& operator=(const xSystemDeviceEnum&) = delete;

    bool Create();
    bool Enumerate(const GUID& category);
    int GetCount(const GUID& category);
    // The display name of the device at the position; null outside the list.
    const char* GetAt(const GUID& category, int position);
    int Find(const GUID& category, const char* devicePath, const char* friendlyName, const char* displayName);
    iMapServer* GetDevices(const GUID& category, const char* displayName);
    // The name of a category of the table ("Video Compressors"); null for others.
    const char* GetCategoryName(const GUID& category);

private:
    DeviceList* ListOf(const GUID& category, bool create);

    xMap<GUID, const GUID&, DeviceList*, DeviceList*> m_lists;
    xMap<GUID, const GUID&, CString, const CString&> m_names;
    ICreateDevEnum* m_enum = nullptr;
};

class FilterMapper {
public:
    explicit FilterMapper(bool create = false);
    ~FilterMapper() { Release(); }
    FilterMapper(const FilterMapper&) = delete;
    FilterMapper& operator=(const FilterMapper&) = delete;
    void Release();
    bool Create();
    bool EnumMatchingFilters(IEnumMoniker** out, DWORD flags, BOOL exactMatch, DWORD minMerit, BOOL inputNeeded,
                             DWORD inputTypes, const GUID* inputPairs, const REGPINMEDIUM* inputMedium,
                             const CLSID* inputCategory, BOOL render, BOOL outputNeeded, DWORD outputTypes,
                             const GUID* outputPairs, const REGPINMEDIUM* outputMedium, const CLSID* outputCategory);
    IFilterMapper2* Get() const { return m_mapper; }

private:
    IFilterMapper2* m_mapper = nullptr;
};

} // namespace DirectShow
