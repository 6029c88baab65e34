// IPropertyBag, through which a device moniker describes its filter (friendly name, CLSID, ...).
#pragma once

#include "platform/com/Variant.h"

struct IErrorLog;

struct IPropertyBag : IUnknown {
    // E_INVALIDARG for a property the bag does not hold.
    STDMETHOD(Read)(LPCOLESTR pszPropName, VARIANT* pVar, IErrorLog* pErrorLog) = 0;
    STDMETHOD(Write)(LPCOLESTR pszPropName, VARIANT* pVar) = 0;
};
