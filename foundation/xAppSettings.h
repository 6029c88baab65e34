// xAppSettings: the layout memory of one run (nothing of it is written to disk). Named texts
// here; window placements and list-column layouts join it with the window layer.
#pragma once

#include "foundation/xMap.h"

#include "platform/mfc/CString.h"

class xAppSettings {
public:
    virtual ~xAppSettings() = default;

    // The text kept under the name, made empty on first use.
    CString& Text(const char* name) { return m_mapTexts[name ? name : ""]; }

private:
    xMap<CString, const char*, CString, const CString&> m_mapTexts;
};
