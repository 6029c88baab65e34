// Filter registrations in the registry: HKEY_CLASSES_ROOT\CLSID\{category}\Instance\{instance}
// with "FriendlyName", "CLSID" and "FilterData", the binary record the mapper reads (version 2:
// version, merit, pin count, a reserved word, then the pins and their media types, GUIDs pooled
// at the end and referred to by offset; every word little-endian, the merit at offset 4).
#pragma once

#include "platform/dshow/Interfaces.h"

#include <string>
#include <vector>

namespace tlx::dshow {

struct RegisteredPin {
    DWORD flags = 0; // REG_PINFLAG_B_*
    std::vector<std::pair<GUID, GUID>> types;
    bool operator==(const RegisteredPin&) const = default;
};

struct RegisteredFilter {
    std::string instance; // the key name under the category
    std::string friendlyName;
    CLSID clsid{};
    DWORD merit = 0;
    std::vector<RegisteredPin> pins;
};

std::vector<BYTE> EncodeFilterData(DWORD merit, const std::vector<RegisteredPin>& pins);
// False for a record that is cut short or points outside itself.
bool DecodeFilterData(const BYTE* data, size_t size, DWORD* merit, std::vector<RegisteredPin>* pins);

// The key path (under HKEY_CLASSES_ROOT) of a category's instances.
std::string CategoryInstancePath(REFCLSID category);
// The registrations of a category in key order; unreadable records are skipped.
std::vector<RegisteredFilter> ReadCategory(REFCLSID category);
// Writes a registration as it stands.
HRESULT WriteRegistration(REFCLSID category, const RegisteredFilter& filter);
// Writes a registration at first start: when one exists already its merit (which the program
// or the user may have changed) is kept.
HRESULT EnsureRegistration(REFCLSID category, const RegisteredFilter& filter);

// Registrations whose records are costly to make (they ask FFmpeg) may wait: `write` runs, once, on
// the first read of a category, the mapper's first registration, a merit change or an explicit
// CompletePendingRegistrations, whichever comes first (each calls CompletePendingRegistrations).
void DeferRegistrations(HRESULT (*write)());
// Runs the deferred writes, if any (their changes saved at once); S_OK when none were waiting.
HRESULT CompletePendingRegistrations();

} // namespace tlx::dshow
