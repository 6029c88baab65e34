// The column headers a list view shows, read back through its messages as another program would, and
// whether its columns fill it.
#pragma once

#include "platform/comctl/CommCtrl.h"

#include <gtest/gtest.h>

#include <cstring>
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

// The text of the list's first row in the column fits that column whole (no "..." in its place).
inline void ExpectFirstCellWhole(HWND list, int column, const std::string& name) {
    char text[256] = "";
    LVITEM item{};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    ASSERT_GT(SendMessage(list, LVM_GETITEMTEXT, 0, reinterpret_cast<LPARAM>(&item)), 0) << name << " has no row";
    HDC dc = GetDC(list);
    HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessage(list, WM_GETFONT, 0, 0));
    HGDIOBJ previous = font ? SelectObject(dc, font) : nullptr;
    SIZE size{};
    GetTextExtentPoint32(dc, text, static_cast<int>(strlen(text)), &size);
    if (previous)
        SelectObject(dc, previous);
    ReleaseDC(list, dc);
    EXPECT_GT(static_cast<int>(SendMessage(list, LVM_GETCOLUMNWIDTH, WPARAM(column), 0)), size.cx)
        << name << ": \"" << text << "\" is cut";
}

} // namespace testsupport
