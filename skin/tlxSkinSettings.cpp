// Reading "skin.ini" and the program-wide skin values.
#include "skin/tlxSkinSettings.h"

#include "foundation/xIniFile.h"

#include <cctype>

// Turns a skin's ini file into plain program-wide values and keeps the one skin font beside them.
// Read fetches each value through the file-local helpers and overwrites the whole struct, so
// nothing of the skin loaded before remains. The font handle is set separately: Read stores just
// the face name.
tlxSkinSettings g_skinSettings;

namespace {

HFONT g_skinFont = nullptr;

CString Text(const char* file, const char* section, const char* key, const char* fallback) {
    return xIniFile::Section(section, file).GetKey(key, fallback).GetString();
}

COLORREF Colour(const char* file, const char* section, const char* key) {
    return ParseSkinColor(Text(file, section, key, ""));
}

// Only the low byte is kept, so 300 gives 44; a missing key gives 0.
int Level(const char* file, const char* key) {
    return xIniFile::Section("GroupBox", file).GetKey(key, "0").GetInt() & 0xFF;
}

} // namespace

COLORREF ParseSkinColor(const char* text) {
    if (!text)
        return 0;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text += 2;
    // Each digit moves the value up four bits: "1A" gives 1, then 1 * 16 + 10 = 26. Past eight
    // digits the leading ones drop out.
    DWORD value = 0;
    for (; std::isxdigit((unsigned char)*text); ++text)
        value = value * 16 + (DWORD)(std::isdigit((unsigned char)*text) ? *text - '0' : std::tolower(*text) - 'a' + 10);
    return value;
}

void tlxSkinSettings::Read(const char* ini) {
    textColor = Colour(ini, "Module", "TextColor");
    textColorOver = Colour(ini, "Module", "TextColorOver");
    disabledTextColor = Colour(ini, "Module", "DisabledTextColor");
    listTextColor = Colour(ini, "ListView", "TextColor");
    listSelectionTextColor = Colour(ini, "ListView", "SelectionTextColor");
    listSelectionBackgroundColor = Colour(ini, "ListView", "SelectionBackgroundColor");
    listFocusTextColor = Colour(ini, "ListView", "FocusTextColor");
    listFocusBackgroundColor = Colour(ini, "ListView", "FocusBackgroundColor");
    fontFace = Text(ini, "Common", "Font", "");
    if (fontFace.IsEmpty())
        fontFace = "Tahoma";
    captionBackgroundAlpha = Level(ini, "CaptionBackgroundAlpha");
    borderAlpha = Level(ini, "BorderAlpha");
    backgroundAlpha = Level(ini, "BackgroundAlpha");
}

HFONT GetSkinFont() {
    return g_skinFont;
}

void SetSkinFont(HFONT font) {
    if (g_skinFont)
        DeleteObject(g_skinFont);
    g_skinFont = font;
}
