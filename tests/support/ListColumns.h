// The column headers a list view shows, read back through its messages as another program would.
#pragma once

#include "platform/comctl/CommCtrl.h"

#include <string>
#include <vector>

namespace testsupport {

inline std::vector<std::string> ColumnHeaders(HWND list, int count) {
    std::vector<std::string> headers;
    for (int i = 0; i < count; ++i) {
        char header[64] = "";
        LVCOLUMN column{};
        column.mask = LVCF_TEXT;
        column.pszText = header;
        column.cchTextMax = sizeof header;
        if (SendMessage(list, LVM_GETCOLUMN, WPARAM(i), reinterpret_cast<LPARAM>(&column)))
            headers.push_back(header);
    }
    return headers;
}

} // namespace testsupport
