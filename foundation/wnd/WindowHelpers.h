// Window measurement in one of six coordinate modes and the loader of user texts.
#pragma once

#include "platform/mfc/CString.h"
#include "platform/user/User.h"

// Coordinate modes of GetWindowRectIn.
enum WindowRectMode {
    kRectClient = 0,         // client rectangle, left and top 0
    kRectInParent = 1,       // window rectangle in the parent's client coordinates
    kRectScreen = 2,         // window rectangle on the screen
    kRectClientInWindow = 4, // where the client area lies inside the window rectangle
    kRectClientScreen = 5,   // client rectangle on the screen
    kRectWindowSize = 6,     // (0, 0, width, height) of the window
};

// Fills *out with the window's rectangle in the mode and returns out; any other mode leaves *out as it was.
RECT* GetWindowRectIn(RECT* out, HWND window, int mode);

// The user text of a string id: from the program's text table while it is switched on, else from the
// string table in the thread's language ("" when there is none).
CString& LoadText(CString& out, UINT id);

// The program-wide switch that routes LoadText to the text table (off unless a caller turns it on).
void SetTextTableEnabled(bool enabled);
class CInternational;
CInternational& ProgramTextTable();
