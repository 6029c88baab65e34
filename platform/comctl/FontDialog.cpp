// The font dialog: the screen fonts fontconfig knows, a style, a size and the effects, with a sample;
// the choice goes back into LOGFONT, the point size, the colour and the font type.
#include "platform/comctl/CommDlg.h"
#include "platform/comctl/DialogFrame.h"
#include "platform/gdi/FontSetUp.h"
#include "platform/user/MessageBox.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <strings.h>

namespace tlx::comctl::dialogs {

namespace {

// ChooseFont checks the caller's record, gathers the face names and runs a modal dialog around a
// FontDialog on its stack. While it is open the choice lives in the controls themselves: lists and
// edits are kept in step by ListToEdit and FollowEdit, and Current turns their state into a
// LOGFONT. That one conversion serves both the sample and the final answer, so the two agree on
// style and effects. The caller's font, size and colour are written in Accept alone, after its
// checks, so Cancel leaves them as they were.
enum : int {
    kFaceList = 0x470,
    kStyleList = 0x471,
    kSizeList = 0x472,
    kColour = 0x473,
    kFaceEdit = 0x480,
    kStyleEdit = 0x481,
    kSizeEdit = 0x482,
    kStrikeout = 0x410,
    kUnderline = 0x411,
    kEffects = 0x430,
    kSampleGroup = 0x431,
    kSample = 0x444,
};

struct FontDialog {
    CHOOSEFONT* cf = nullptr;
    // Sorted and without case duplicates, as FontFaces delivers it; ChooseFont does not open the
    // dialog with this empty.
    std::vector<std::string> faces;
    // Owned by the dialog: UpdateSample replaces it and WM_DESTROY deletes the last one.
    HFONT sample = nullptr;
};

std::vector<std::string> FontFaces(bool fixedOnly) {
    // The comparison ignores case, so the set sorts the names and also merges families that differ
    // in case alone; the spelling met first is kept.
    std::set<std::string, bool (*)(const std::string&, const std::string&)> names(
        [](const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) < 0; });
    tlx::gdi::WaitForPreparedFonts();
    // An empty pattern matches every font; the spacing value added for fixedOnly narrows the list
    // to monospaced ones.
    FcPattern* pattern = FcPatternCreate();
    if (fixedOnly)
        FcPatternAddInteger(pattern, FC_SPACING, FC_MONO);
    FcObjectSet* fields = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* set = FcFontList(nullptr, pattern, fields);
    for (int i = 0; set && i < set->nfont; ++i) {
        FcChar8* family = nullptr;
        // A name must leave room for its terminator in lfFaceName: with LF_FACESIZE at 32, 31
        // bytes fit and longer names are left out, since they could not be handed back whole.
        if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch && family &&
            strlen(reinterpret_cast<const char*>(family)) < LF_FACESIZE)
            names.insert(reinterpret_cast<const char*>(family));
    }
    // The family pointers belong to the set, so it can be released once the names have been copied
    // into strings.
    if (set)
        FcFontSetDestroy(set);
    FcObjectSetDestroy(fields);
    FcPatternDestroy(pattern);
    return std::vector<std::string>(names.begin(), names.end());
}

struct NamedColour {
    COLORREF colour;
    const char* english;
    const char* german;
};
// The combo box takes these in this order, and each COLORREF travels as item data, so the choice
// can be read back without regard to the language of the label.
const NamedColour kColours[] = {
    {RGB(0, 0, 0), "Black", "Schwarz"},       {RGB(128, 0, 0), "Maroon", "Kastanienbraun"},
    {RGB(0, 128, 0), "Green", "Grün"},        {RGB(128, 128, 0), "Olive", "Olivgrün"},
    {RGB(0, 0, 128), "Navy", "Marineblau"},   {RGB(128, 0, 128), "Purple", "Violett"},
    {RGB(0, 128, 128), "Teal", "Blaugrün"},   {RGB(128, 128, 128), "Gray", "Grau"},
    {RGB(192, 192, 192), "Silver", "Silber"}, {RGB(255, 0, 0), "Red", "Rot"},
    {RGB(0, 255, 0), "Lime", "Hellgrün"},     {RGB(255, 255, 0), "Yellow", "Gelb"},
    {RGB(0, 0, 255), "Blue", "Blau"},         {RGB(255, 0, 255), "Fuchsia", "Fuchsie"},
    {RGB(0, 255, 255), "Aqua", "Aquamarin"},  {RGB(255, 255, 255), "White", "Weiß"},
};

// The index is a pair of bits, 1 for italic and 2 for bold, so 3 is both and 0 is regular. The
// rows of the style list follow the same numbering, so reordering them would change what Current
// and Accept read.
const char* StyleName(int i) {
    switch (i) {
    case 1:
        return Say("Italic", "Kursiv");
    case 2:
        return Say("Bold", "Fett");
    case 3:
        return Say("Bold Italic", "Fett Kursiv");
    }
    return Say("Regular", "Standard");
}

// The product is formed in 64 bits so that it cannot overflow, and half the divisor is added to
// round non-negative values: 11 points at 96 dpi give (1056 + 36) / 72 = 15. A zero divisor
// answers -1.
int MulDiv(int a, int b, int c) {
    return c ? static_cast<int>((static_cast<long long>(a) * b + c / 2) / c) : -1;
}

int ScreenDpi() {
    HDC screen = GetDC(nullptr);
    int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    // Falls back to 96 when the device reports nothing usable, which also keeps zero out of the
    // divisor in Init's conversion.
    return dpi > 0 ? dpi : 96;
}

std::string Text(HWND dlg, int id) {
    return tlx::user::WindowTextOf(GetDlgItem(dlg, id));
}

// The list entry that starts with the edit's text follows the typing.
void FollowEdit(HWND dlg, int edit, int list) {
    std::string text = Text(dlg, edit);
    // Starting at -1 searches from the top row, by prefix and without regard to case: typing "1"
    // in the size edit lands on "10", the first entry that begins with it, if the size limits left
    // it in the list.
    LRESULT at =
        SendDlgItemMessage(dlg, list, LB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text.c_str()));
    // Without a match the index is LB_ERR, that is -1, and setting it clears the selection instead
    // of leaving an old row marked.
    SendDlgItemMessage(dlg, list, LB_SETCURSEL, static_cast<WPARAM>(at), 0);
}

void ListToEdit(HWND dlg, int list, int edit) {
    LRESULT at = SendDlgItemMessage(dlg, list, LB_GETCURSEL, 0, 0);
    // With no row selected the edit keeps its text.
    if (at < 0)
        return;
    // Twice LF_FACESIZE is ample: faces were limited to less than LF_FACESIZE on collection, and
    // the styles and sizes are short.
    char text[LF_FACESIZE * 2] = "";
    SendDlgItemMessage(dlg, list, LB_GETTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(text));
    SetDlgItemText(dlg, edit, text);
}

// The row number is the style's bit pair; no selection counts as 0, the regular style.
int StyleIndex(HWND dlg) {
    LRESULT at = SendDlgItemMessage(dlg, kStyleList, LB_GETCURSEL, 0, 0);
    return at < 0 ? 0 : static_cast<int>(at);
}

// Called just when CF_EFFECTS is set, as the colour box exists only then.
COLORREF ChosenColour(HWND dlg) {
    LRESULT at = SendDlgItemMessage(dlg, kColour, CB_GETCURSEL, 0, 0);
    return at < 0 ? RGB(0, 0, 0)
                  : static_cast<COLORREF>(SendDlgItemMessage(dlg, kColour, CB_GETITEMDATA, static_cast<WPARAM>(at), 0));
}

LOGFONT Current(HWND dlg, int points) {
    LOGFONT lf{};
    // A negative height asks for the character height without internal leading, which is what a
    // point size means: 12 points at 96 dpi give -16.
    lf.lfHeight = -MulDiv(points, ScreenDpi(), 72);
    int style = StyleIndex(dlg);
    lf.lfWeight = (style & 2) ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = (style & 1) ? 1 : 0;
    // Without CF_EFFECTS the two boxes do not exist, and a missing control reads as unchecked.
    lf.lfUnderline = IsDlgButtonChecked(dlg, kUnderline) == BST_CHECKED;
    lf.lfStrikeOut = IsDlgButtonChecked(dlg, kStrikeout) == BST_CHECKED;
    lf.lfCharSet = DEFAULT_CHARSET;
    CopyOut(Text(dlg, kFaceEdit), lf.lfFaceName, LF_FACESIZE);
    return lf;
}

// Runs after each change that affects the look. An empty, zero or unreadable size shows as 10
// points and anything above 72 as 72, so the sample can differ from the size that Accept returns.
void UpdateSample(HWND dlg, FontDialog& d) {
    int points = atoi(Text(dlg, kSizeEdit).c_str());
    LOGFONT lf = Current(dlg, points > 0 ? std::min(points, 72) : 10);
    // The old font can go at this point because WM_DRAWITEM selects it out again after each
    // drawing.
    if (d.sample)
        DeleteObject(d.sample);
    d.sample = CreateFontIndirect(&lf);
    // The new font shows when this repaint brings WM_DRAWITEM for the sample.
    InvalidateRect(GetDlgItem(dlg, kSample), nullptr, TRUE);
}

void Init(HWND dlg, FontDialog& d) {
    CHOOSEFONT* cf = d.cf;
    SetWindowText(dlg, Say("Font", "Schriftart"));
    AddControl(dlg, "Static", Say("&Font:", "Schrift&art:"), -1, 0, 7, 7, 98, 9);
    AddControl(dlg, "Edit", "", kFaceEdit, WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP, 7, 17, 98, 12);
    // The faces alone are sorted by the list box. The style rows must keep the order of StyleName,
    // and the sizes would sort as text, with "10" ahead of "8".
    AddControl(dlg, "ListBox", "", kFaceList, WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_SORT | WS_TABSTOP, 7, 30, 98,
               76);
    AddControl(dlg, "Static", Say("Font st&yle:", "Schrifts&til:"), -1, 0, 112, 7, 64, 9);
    AddControl(dlg, "Edit", "", kStyleEdit, WS_BORDER | ES_READONLY | WS_TABSTOP, 112, 17, 64, 12);
    AddControl(dlg, "ListBox", "", kStyleList, WS_BORDER | WS_VSCROLL | LBS_NOTIFY | WS_TABSTOP, 112, 30, 64, 76);
    AddControl(dlg, "Static", Say("&Size:", "&Grad:"), -1, 0, 183, 7, 30, 9);
    AddControl(dlg, "Edit", "", kSizeEdit, WS_BORDER | ES_NUMBER | WS_TABSTOP, 183, 17, 30, 12);
    AddControl(dlg, "ListBox", "", kSizeList, WS_BORDER | WS_VSCROLL | LBS_NOTIFY | WS_TABSTOP, 183, 30, 30, 76);
    AddControl(dlg, "Button", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 220, 17, 50, 14);
    AddControl(dlg, "Button", Say("Cancel", "Abbrechen"), IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 220, 34, 50, 14);
    bool effects = cf->Flags & CF_EFFECTS;
    if (effects) {
        AddControl(dlg, "Button", Say("Effects", "Darstellung"), kEffects, BS_GROUPBOX, 7, 112, 98, 72);
        AddControl(dlg, "Button", Say("Stri&keout", "&Durchgestrichen"), kStrikeout, BS_AUTOCHECKBOX | WS_TABSTOP, 13,
                   124, 86, 10);
        AddControl(dlg, "Button", Say("&Underline", "&Unterstrichen"), kUnderline, BS_AUTOCHECKBOX | WS_TABSTOP, 13,
                   138, 86, 10);
        AddControl(dlg, "Static", Say("&Color:", "&Farbe:"), -1, 0, 13, 153, 86, 9);
        HWND colours =
            AddControl(dlg, "ComboBox", "", kColour, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 13, 164, 86, 100);
        // A caller's colour that matches no entry exactly starts at row 0, black, and OK then
        // returns black in its place.
        int chosen = 0;
        for (size_t i = 0; i < std::size(kColours); ++i) {
            LRESULT at = SendMessage(colours, CB_ADDSTRING, 0,
                                     reinterpret_cast<LPARAM>(Say(kColours[i].english, kColours[i].german)));
            SendMessage(colours, CB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(kColours[i].colour));
            if (kColours[i].colour == cf->rgbColors)
                chosen = static_cast<int>(at);
        }
        SendMessage(colours, CB_SETCURSEL, static_cast<WPARAM>(chosen), 0);
    }
    AddControl(dlg, "Button", Say("Sample", "Beispiel"), kSampleGroup, BS_GROUPBOX, 112, 112, 158, 72);
    AddControl(dlg, "Static", "", kSample, SS_OWNERDRAW, 118, 124, 146, 54);

    for (const std::string& f : d.faces)
        SendDlgItemMessage(dlg, kFaceList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.c_str()));
    for (int i = 0; i < 4; ++i)
        SendDlgItemMessage(dlg, kStyleList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(StyleName(i)));
    const int sizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};
    for (int size : sizes) {
        // Limits what the list offers; a size typed into the edit is checked later, in Accept.
        if ((cf->Flags & CF_LIMITSIZE) && (size < cf->nSizeMin || size > cf->nSizeMax))
            continue;
        SendDlgItemMessage(dlg, kSizeList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(std::to_string(size).c_str()));
    }

    // The first choice: the caller's font, or the first face in the regular style at 10 points.
    std::string face = d.faces.empty() ? std::string() : d.faces.front();
    int style = 0, points = 10;
    if ((cf->Flags & CF_INITTOLOGFONTSTRUCT) && cf->lpLogFont) {
        const LOGFONT& lf = *cf->lpLogFont;
        if (lf.lfFaceName[0])
            face = std::string(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE));
        // Builds the style bits: weight 700 with italic gives 3, while weight 600 lies below
        // FW_BOLD and counts as regular.
        style = (lf.lfWeight >= FW_BOLD ? 2 : 0) | (lf.lfItalic ? 1 : 0);
        // The sign is dropped, so cell and character heights are treated alike: -16 at 96 dpi
        // gives (1152 + 48) / 96 = 12 points. Very small heights are raised to 1, and height 0
        // keeps the default of 10.
        if (lf.lfHeight)
            points = std::max(1, MulDiv(std::abs(lf.lfHeight), 72, ScreenDpi()));
        CheckDlgButton(dlg, kUnderline, lf.lfUnderline ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(dlg, kStrikeout, lf.lfStrikeOut ? BST_CHECKED : BST_UNCHECKED);
    }
    SetDlgItemText(dlg, kFaceEdit, face.c_str());
    // Called by hand because the EN_CHANGE branch in Proc acts only on an edit that has the focus,
    // and Init sets the focus last.
    FollowEdit(dlg, kFaceEdit, kFaceList);
    SendDlgItemMessage(dlg, kStyleList, LB_SETCURSEL, static_cast<WPARAM>(style), 0);
    SetDlgItemText(dlg, kStyleEdit, StyleName(style));
    SetDlgItemText(dlg, kSizeEdit, std::to_string(points).c_str());
    FollowEdit(dlg, kSizeEdit, kSizeList);
    // Needs the face, style and size set above, since Current reads them from the controls.
    UpdateSample(dlg, d);
    SetFocus(GetDlgItem(dlg, kFaceEdit));
}

// A false answer keeps the dialog open after the message; the caller's record is written below all
// the checks, so a refused choice changes nothing in it.
bool Accept(HWND dlg, FontDialog& d) {
    CHOOSEFONT* cf = d.cf;
    std::string face = Text(dlg, kFaceEdit);
    auto known = std::find_if(d.faces.begin(), d.faces.end(),
                              [&](const std::string& f) { return strcasecmp(f.c_str(), face.c_str()) == 0; });
    // An empty name is refused in any case, an unknown one only under CF_FORCEFONTEXIST; otherwise
    // it is returned as typed.
    if (face.empty() || ((cf->Flags & CF_FORCEFONTEXIST) && known == d.faces.end())) {
        MessageBox(dlg,
                   Say("There is no font with that name.\nChoose a font from the list of fonts.",
                       "Es gibt keine Schriftart mit diesem Namen.\nWählen Sie eine Schriftart aus der Liste."),
                   Say("Font", "Schriftart"), MB_OK | MB_ICONWARNING);
        return false;
    }
    // Must come before Current, which takes the face from this edit: a typed "arial" is returned
    // as "Arial" if the list spells it so.
    if (known != d.faces.end())
        SetDlgItemText(dlg, kFaceEdit, known->c_str()); // the name as the system spells it
    int points = atoi(Text(dlg, kSizeEdit).c_str());
    int low = (cf->Flags & CF_LIMITSIZE) ? cf->nSizeMin : 1, high = (cf->Flags & CF_LIMITSIZE) ? cf->nSizeMax : 1638;
    // Text that is empty or not a number reads as 0 and fails here against the default lower bound
    // of 1.
    if (points < low || points > high) {
        std::string msg = Say("Size must be between ", "Der Schriftgrad muss zwischen ") + std::to_string(low) +
                          Say(" and ", " und ") + std::to_string(high) + Say(" points.", " Punkt liegen.");
        MessageBox(dlg, msg.c_str(), Say("Font", "Schriftart"), MB_OK | MB_ICONWARNING);
        return false;
    }
    LOGFONT lf = Current(dlg, points);
    if (!(cf->Flags & CF_EFFECTS))
        lf.lfUnderline = lf.lfStrikeOut = 0;
    *cf->lpLogFont = lf;
    // Counted in tenths of a point, so 12 points are stored as 120.
    cf->iPointSize = points * 10;
    if (cf->Flags & CF_EFFECTS)
        cf->rgbColors = ChosenColour(dlg);
    int style = StyleIndex(dlg);
    // Style 3 sets the bold and the italic flag together; the regular flag is set for style 0
    // alone.
    cf->nFontType = static_cast<WORD>(SCREEN_FONTTYPE | ((style & 2) ? BOLD_FONTTYPE : 0) |
                                      ((style & 1) ? ITALIC_FONTTYPE : 0) | (style == 0 ? REGULAR_FONTTYPE : 0));
    // The caller's buffer must have room for LF_FACESIZE characters. The name comes from StyleName
    // and is thus in the language of the dialog.
    if ((cf->Flags & CF_USESTYLE) && cf->lpszStyle)
        CopyOut(StyleName(style), cf->lpszStyle, LF_FACESIZE);
    return true;
}

INT_PTR CALLBACK Proc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* d = reinterpret_cast<FontDialog*>(GetWindowLongPtr(dlg, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG:
        // Stored before Init so that messages its controls send back to this procedure find the
        // record.
        SetWindowLongPtr(dlg, DWLP_USER, lParam);
        Init(dlg, *reinterpret_cast<FontDialog*>(lParam));
        return FALSE;
    case WM_DESTROY:
        // Messages can arrive before WM_INITDIALOG has stored the record, hence the test of the
        // pointer itself.
        if (d && d->sample)
            DeleteObject(d->sample);
        if (d)
            d->sample = nullptr;
        break;
    case WM_DRAWITEM: {
        auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
        if (dis->CtlID != static_cast<UINT>(kSample))
            break;
        FillRect(dis->hDC, &dis->rcItem, GetSysColorBrush(COLOR_BTNFACE));
        HGDIOBJ old = SelectObject(dis->hDC, d->sample);
        SetBkMode(dis->hDC, TRANSPARENT);
        // The colour is read from the combo box at each drawing, so a repaint is enough to show a
        // new choice.
        SetTextColor(dis->hDC, (d->cf->Flags & CF_EFFECTS) ? ChosenColour(dlg) : GetSysColor(COLOR_WINDOWTEXT));
        DrawText(dis->hDC, "AaBbYyZz", -1, &dis->rcItem, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        // Puts the previous font back, as a font still selected into a device context must not be
        // deleted.
        SelectObject(dis->hDC, old);
        return TRUE;
    }
    case WM_COMMAND: {
        int id = LOWORD(wParam), code = HIWORD(wParam);
        switch (id) {
        case IDOK:
            if (Accept(dlg, *d)) {
                SetExtendedError(0);
                EndDialog(dlg, 1);
            }
            return TRUE;
        case IDCANCEL:
            // Clearing the error lets the caller tell a cancelled dialog from a failed one, since
            // ChooseFont answers FALSE to both.
            SetExtendedError(0);
            EndDialog(dlg, 0);
            return TRUE;
        case kFaceList:
        case kStyleList:
        case kSizeList:
            // Sent for the user's own selection and not for LB_SETCURSEL, so the row set by
            // FollowEdit does not come back and overwrite what is being typed.
            if (code == LBN_SELCHANGE) {
                ListToEdit(dlg, id, id == kFaceList ? kFaceEdit : id == kStyleList ? kStyleEdit : kSizeEdit);
                UpdateSample(dlg, *d);
            }
            return TRUE;
        case kFaceEdit:
        case kSizeEdit:
            // The focus test separates typing from text written by ListToEdit or Accept, which
            // would otherwise start another list search.
            if (code == EN_CHANGE && GetFocus() == GetDlgItem(dlg, id)) {
                FollowEdit(dlg, id, id == kFaceEdit ? kFaceList : kSizeList);
                UpdateSample(dlg, *d);
            }
            return TRUE;
        case kUnderline:
        case kStrikeout:
        case kColour:
            UpdateSample(dlg, *d);
            return TRUE;
        }
        break;
    }
    }
    return FALSE;
}

} // namespace

} // namespace tlx::comctl::dialogs

BOOL ChooseFont(LPCHOOSEFONT cf) {
    using namespace tlx::comctl::dialogs;
    // A null record is passed on with size 0, so lStructSize is not read through a null pointer.
    if (!RecordFits(cf, cf ? cf->lStructSize : 0, sizeof(CHOOSEFONT)))
        return FALSE;
    if (!cf->lpLogFont) {
        SetExtendedError(CDERR_INITIALIZATION);
        return FALSE;
    }
    if ((cf->Flags & CF_LIMITSIZE) && cf->nSizeMax < cf->nSizeMin) {
        SetExtendedError(CFERR_MAXLESSTHANMIN);
        return FALSE;
    }
    FontDialog d;
    d.cf = cf;
    d.faces = FontFaces(cf->Flags & CF_FIXEDPITCHONLY);
    // Also reached when CF_FIXEDPITCHONLY leaves no face over.
    if (d.faces.empty()) {
        SetExtendedError(CFERR_NOFONTS);
        return FALSE;
    }
    // TRUE stands for OK alone; Cancel ends the dialog with 0.
    return RunDialog(cf->hwndOwner, 277, 191, Proc, reinterpret_cast<LPARAM>(&d)) == 1;
}
