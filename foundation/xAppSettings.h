// xAppSettings: the layout memory of one run (nothing of it is written to disk): named texts, window
// placements and list-view column layouts. The operations on windows are built with the window layer
// (foundation/wnd); this header names no window type beyond the handle.
#pragma once

#include "foundation/xMap.h"

#include "platform/mfc/CString.h"
#include "platform/win32/WinTypes.h"

class xAppSettings {
public:
    // A window's placement as the window layer reads and applies it.
    struct Placement {
        UINT flags = 0;
        UINT showCmd = 0;
        POINT minPosition = {};
        POINT maxPosition = {};
        RECT normalPosition = {};
    };
    // One list-view column's width and display order.
    struct Column {
        int width = 0;
        int order = 0;
    };
    typedef xMap<int, int, Column, const Column&> Columns;

    virtual ~xAppSettings() = default;

    // The text kept under the name, made empty on first use.
    CString& Text(const char* name) { return m_texts[name ? name : ""]; }

    // Keeps the window's current placement under the name; the platform's result of reading it.
    bool StorePlacement(const char* name, HWND window);
    // Applies the kept placement; false when nothing is kept under the name.
    bool RestorePlacement(const char* name, HWND window, bool flag);
    // Keeps width and order of every column of the list view under the name; always true.
    bool StoreColumns(const char* name, HWND listView);
    // Sets the kept widths and orders on columns 0, 1, 2...; false when nothing is kept under the name.
    bool RestoreColumns(const char* name, HWND listView);

private:
    xMap<CString, const char*, CString, const CString&> m_texts;
    xMap<CString, const char*, Placement, const Placement&> m_placements;
    xMap<CString, const char*, Columns, const Columns&> m_columns;
};
