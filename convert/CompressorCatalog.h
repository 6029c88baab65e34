// The seam between the compressor descriptors and the media layer: what the system device
// enumerator and filter creation tell about one installed compressor, found by the display name
// of its moniker. The application gives the conversion module the catalog on the media layer's
// compressors; without a catalog (and for a name that names nothing installed) a compressor is "not
// installed".
#pragma once

#include "foundation/iDisplayItem.h"

#include "platform/mfc/CString.h"
#include "platform/win32/WinTypes.h"

#include <vector>

// One output format of an audio compressor's first output pin (a wave format), shown in the
// encoding-options page's list by its text.
struct CompressorFormat : iDisplayItem {
    CString GetDisplayText(int) override { return text; }
    bool operator==(const CompressorFormat& o) const {
        return formatTag == o.formatTag && channels == o.channels && samplesPerSec == o.samplesPerSec &&
               avgBytesPerSec == o.avgBytesPerSec && blockAlign == o.blockAlign && bitsPerSample == o.bitsPerSample &&
               text == o.text;
    }

    WORD formatTag = 0;
    WORD channels = 0;
    DWORD samplesPerSec = 0;
    DWORD avgBytesPerSec = 0;
    WORD blockAlign = 0;
    WORD bitsPerSample = 0;
    CString text;
};

// The texts of the moniker and what the created filter offers.
struct CompressorInfo {
    CString friendlyName;
    CString devicePath;
    CString description;
    bool hasConfigDialog = false;          // the dialog interface answers the configure query with success
    bool hasAboutDialog = false;           // and the about query
    std::vector<CompressorFormat> formats; // stream capabilities of the first output pin, in order
};

class iCompressorCatalog {
public:
    virtual ~iCompressorCatalog() = default;
    // Creates the filter for the display name, reads what it offers and releases it again;
    // false when the name names no installed compressor.
    virtual bool Describe(const CString& displayName, CompressorInfo& out) = 0;
    // Creates the filter and shows its configuration dialog owned by the window; false when the name
    // names no installed compressor or it offers no such dialog.
    virtual bool ShowConfigDialog(const CString& /*displayName*/, HWND /*owner*/) { return false; }
};
