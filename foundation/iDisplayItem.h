// iDisplayItem: an element a list model can show.  Every operation has a default, so an
// item class overrides only what it shows.
#pragma once

#include "foundation/iArchive.h"

#include "platform/mfc/CString.h"

// How an item property travels to the list model: a pointer to the variable that holds
// the value and its type code.
struct PropertyValue {
    enum Type { Int32 = 1, Ignored = 2, Double = 3, Int64 = 4, WidthHeight = 5 };
    void* value = nullptr;
    int type = 0;
};

// Property ids in use.
enum { PROPERTY_LENGTH_SECONDS = 3, PROPERTY_SIZE_BYTES = 5 };

// A text request: the text (filled in) and the column (given).
struct xTextRequest {
    CString text;
    int column = 0;
};

// Owner-draw and mouse requests: the row position first, then what the list control passes.
struct xDrawRequest {
    int position = 0;
    int column = 0;
    HDC hdc = nullptr;
    RECT rect = {0, 0, 0, 0};
    UINT state = 0;
};

struct xMouseRequest {
    int position = 0;
    int column = 0;
    UINT message = 0;
    int x = 0;
    WPARAM wParam = 0; // the message's keys and buttons
    int y = 0;         // x and y: relative to the cell's top-left corner
};

class iDisplayItem : public iArchiveItem {
public:
    void Serialize(iArchive*) override {}
    virtual CString GetDisplayName() { return GetDisplayText(0); }
    virtual CString GetDisplayText(int /*column*/) { return CString(); }
    virtual void Activate(int /*argument*/) {}
    // Called with (1, 0) on the item that becomes the list's current item.
    virtual void Reserved5(int, int) {}
    virtual void Reserved6(int) {}
    virtual int GetImageIndex(int /*column*/) { return 0; }
    virtual int Reserved8(int, int, int, int) { return 0; }
    virtual BOOL Draw(xDrawRequest* /*request*/) { return FALSE; }
    virtual BOOL OnMouse(xMouseRequest* /*request*/) { return FALSE; }
    virtual BOOL GetProperty(PropertyValue* /*out*/, int /*id*/) { return FALSE; }
    virtual BOOL UpdateData(int /*argument*/) { return FALSE; }
    // Byte-wise comparison (unsigned bytes) of the two items' texts in the column: -1, 0 or 1.
    virtual int Compare(iDisplayItem* other, int column);
};
