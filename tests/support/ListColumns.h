// The column headers a list view shows, read back through its messages as another program would, and
// whether its columns fill it.
#pragma once

#include "platform/comctl/CommCtrl.h"

#include <gtest/gtest.h>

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

// The list's columns fill it: together they reach its right edge, less room for a vertical scroll bar
// (no part of it left empty), and pass it nowhere (no cell cut at the edge); each is wider than its heading.
inline void ExpectColumnsFill(HWND list, const std::string& name) {
    ASSERT_TRUE(IsWindow(list)) << name;
    RECT client{};
    GetClientRect(list, &client);
    HWND header = reinterpret_cast<HWND>(SendMessage(list, LVM_GETHEADER, 0, 0));
    const int count = header ? static_cast<int>(SendMessage(header, HDM_GETITEMCOUNT, 0, 0)) : 0;
    ASSERT_GT(count, 0) << name << " has no columns";
    const std::vector<std::string> headings = ColumnHeaders(list, count);
    HDC dc = GetDC(header);
    HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessage(header, WM_GETFONT, 0, 0));
    HGDIOBJ previous = font ? SelectObject(dc, font) : nullptr;
    int total = 0;
    for (int i = 0; i < count; ++i) {
        const int width = static_cast<int>(SendMessage(list, LVM_GETCOLUMNWIDTH, WPARAM(i), 0));
        total += width;
        SIZE text{};
        const std::string& heading = headings[size_t(i)];
        GetTextExtentPoint32(dc, heading.c_str(), static_cast<int>(heading.size()), &text);
        EXPECT_GT(width, text.cx) << name << ": the column \"" << heading << "\" is cut";
    }
    if (previous)
        SelectObject(dc, previous);
    ReleaseDC(header, dc);
    EXPECT_LE(total, client.right) << name << ": its columns pass its edge";
    EXPECT_GE(total, client.right - GetSystemMetrics(SM_CXVSCROLL) - 2)
        << name << ": its columns leave " << client.right - total << " of its " << client.right << " pixels empty";
}

} // namespace testsupport
