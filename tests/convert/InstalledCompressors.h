// Compressors installed for a test: registered in the registry of the running test under a category
// (the video or audio compressor category), found by the system device enumerator by name.
#pragma once

#include "tests/platform/dshow/FakeFilters.h"

#include "platform/com/ComApi.h"
#include "platform/dshow/FilterData.h"

#include <gtest/gtest.h>

#include <string>

inline void InstallCompressor(const GUID& category, const char* instance, const char* name) {
    tlx::dshow::RegisteredFilter f;
    f.instance = instance;
    f.friendlyName = name;
    f.clsid = fake::CLSID_FakeRenderer;
    f.merit = MERIT_DO_NOT_USE;
    ASSERT_EQ(tlx::dshow::WriteRegistration(category, f), S_OK);
}

// The display name of the moniker the enumerator lists for it.
inline std::string CompressorDisplayName(const GUID& category, const char* instance) {
    return "@device:sw:" + tlx::com::GuidToString(category) + "\\" + instance;
}
