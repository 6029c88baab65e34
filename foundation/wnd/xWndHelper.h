// xWndHelper: fills a combo box, list box or list view with the first-column texts of a list model.
#pragma once

#include "foundation/xDisplayItems.h"

#include "platform/user/User.h"

class xWndHelper {
public:
    explicit xWndHelper(HWND window) : m_hWnd(window) {}
    virtual ~xWndHelper() = default;

    // The target is the window, or its child controlId when that is not 0; its class decides how it is
    // emptied and filled. False when the window no longer exists.
    bool FillFromList(iMapServer* model, UINT controlId);

private:
    // Empties the list view and inserts one row per model position.
    static bool FillListView(HWND listView, iMapServer* model);

    HWND m_hWnd;
};
