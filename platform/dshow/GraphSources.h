// What the graph manager asks of the registry: the mapper's candidates for an output pin and
// the source filter for a file (by extension, then by its first bytes, else the async reader).
#pragma once

#include "platform/dshow/DeviceMoniker.h"
#include "platform/dshow/MediaType.h"

#include <string>
#include <vector>

namespace tlx::dshow {
// Candidates (merit above MERIT_DO_NOT_USE) with an input pin taking one of the pin's types.
std::vector<ComPtr<IMoniker>> MatchingFilters(IPin* out, bool render);

struct SourceChoice {
    CLSID clsid;
    GUID major;
    GUID subtype;
};
// HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) when the file cannot be opened.
HRESULT ChooseSourceFilter(const std::string& windowsPath, SourceChoice* choice);
} // namespace tlx::dshow
