// Device monikers ("@device:sw:{category}\{instance}"): the property bag reads the registration's
// values; binding creates the filter from its "CLSID" value.
#pragma once

#include "platform/dshow/Interfaces.h"

#include <string>

namespace tlx::dshow {
IMoniker* CreateDeviceMoniker(REFCLSID category, const std::string& instance);
// Reads "FriendlyName" through the moniker's property bag; empty when it has none.
std::string FriendlyNameOf(IMoniker* moniker);
// Parser for MkParseDisplayName.
IMoniker* ParseDeviceDisplayName(const std::string& displayName);
} // namespace tlx::dshow
