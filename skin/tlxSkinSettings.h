// The values of a skin's "skin.ini" that the drawing code reads program-wide: text and list colours,
// the skin font's face, and the blend levels of group frames.
#pragma once

#include "platform/gdi/Gdi.h"
#include "platform/mfc/CString.h"

struct tlxSkinSettings {
    COLORREF textColor = 0, textColorOver = 0, disabledTextColor = 0;
    COLORREF listTextColor = 0, listSelectionTextColor = 0, listSelectionBackgroundColor = 0;
    COLORREF listFocusTextColor = 0, listFocusBackgroundColor = 0;
    CString fontFace = "Tahoma";
    int captionBackgroundAlpha = 0, borderAlpha = 0, backgroundAlpha = 0; // grey levels 0..255

    // Sections "Module", "ListView", "Menu", "Common" and "GroupBox" of the file (a Windows path).
    void Read(const char* iniPath);
};

// A colour text read as base 16 (optional 0x, reading stops at the first non-hex character, empty
// gives 0), used unchanged as 0x00BBGGRR.
COLORREF ParseSkinColor(const char* text);

// The values of the loaded skin and the skin font, read by every skinned control.
extern tlxSkinSettings g_skinSettings;
HFONT GetSkinFont();
void SetSkinFont(HFONT font); // the former font is deleted
