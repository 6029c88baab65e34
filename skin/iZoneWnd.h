// The item interface of a zone window and the record its items are added with.
#pragma once

#include "platform/gdi/Gdi.h"
#include "platform/mfc/CString.h"

#include <cstdint>

// Kinds of zone items.
enum tlxZoneKind { ZONE_BUTTON = 0, ZONE_TEXT = 1, ZONE_PROGRESS = 2, ZONE_SLIDER = 3 };

struct tlxZoneItem {
    int32_t zone = 0;
    int32_t command = 0;
    int32_t kind = 0;
    int32_t unused1 = 0;
    int32_t repeat = 0; // milliseconds; 0: no auto-repeat
    CString text;
    COLORREF textColor = 0;
    COLORREF disabledTextColor = 0;
    uint32_t textFormat = 0;
    CString unused2;
};

class iZoneWnd {
public:
    virtual void AddItem(int zone, int command, int kind, int unused, int repeat) = 0;
    virtual void AddItemEx(const tlxZoneItem* item) = 0;
    virtual void SetFont(const LOGFONT* font, COLORREF unused1, COLORREF unused2) = 0;

protected:
    ~iZoneWnd() = default;
};
