// A filter wrapper that also makes its filter: by class identifier, by a moniker or its display
// name (refusing a fixed list of codec vendors), or by a device's name or path in a category.
#pragma once

#include "media/Wrappers.h"

#include <string>

namespace DirectShow {

class xBaseFilter : public iBaseFilter {
public:
    xBaseFilter() = default;
    xBaseFilter(const xBaseFilter& other) : iBaseFilter() { *this = other; }
    xBaseFilter& operator=(const xBaseFilter& other);

    virtual bool Create(REFCLSID clsid);
    virtual bool CreateByDisplayName(const char* displayName);
    virtual bool CreateByMoniker(IMoniker* moniker, bool rejectVendors);
    // The device at `index` in enumeration order, or the first whose path or friendly name is
    // the one given (exact text).
    virtual bool CreateByFriendlyName(const GUID* category, const char* devicePath, const char* friendlyName,
                                      int index);

    std::string FriendlyName;
    std::string DevicePath;
    std::string Description;

private:
    void ClearTexts();
};

// Reads a text property of a property bag; empty when it cannot be read.
std::string ReadBagText(IPropertyBag* bag, const char16_t* name, bool* found = nullptr);

} // namespace DirectShow
