// The patterns of a file-dialog filter text ("Video files|*.avi;*.mpg|All files|*.*||"),
// used to decide which dropped files a list accepts.
#pragma once

#include "foundation/xArray.h"
#include "foundation/xFilePath.h"

#include "platform/mfc/CString.h"

class FileFilterPatterns : public xArray<CString, LPCSTR> {
public:
    // Reads the patterns fields (every second '|'-terminated field) and keeps each ';'-separated
    // pattern except the all-files ones ("*", "*.*", "*.", ".*").
    explicit FileFilterPatterns(LPCSTR filter);

    // True when the name matches one of the patterns (letter case ignored, '*' and '?'), or when
    // the filter offered only all-files patterns; false for a filter without patterns.
    bool Matches(LPCSTR name) const;
    bool AcceptsEverything() const { return m_bAcceptAll; }

private:
    bool m_bAcceptAll = false;
};

// Appends the names that pass the filter (null or empty: every name) to `out`, in order.
BOOL CollectDroppedFiles(const xArray<CString, LPCSTR>& names, xArray<xFilePath, LPCSTR>& out, LPCSTR filter);
