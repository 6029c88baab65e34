// MessageBox built as a dialog: laid out from the text's size, the icon and the button set.
#include "platform/user/ControlSupport.h"
#include "platform/user/Dialog.h"
#include "platform/user/MessageBox.h"
#include "platform/win32/ByteOrder.h"
#include "platform/win32/Utf8.h"
#include "platform/win32/Locale.h"

#include <cstring>

namespace tlx::user {

namespace {

// Builds a message box out of a dialog template without controls, then fills and sizes it while
// the dialog starts up. MessageBox packs text, type and button ids into a BoxParams on its stack
// and hands its address to the modal dialog. BoxProc keeps that pointer in DWLP_USER, creates the
// icon, text and buttons on WM_INITDIALOG, and later checks commands against the same button list.
// The id given to EndDialog travels back as the result of MessageBox. The BoxParams has to outlive
// the dialog, which holds because the dialog call returns after the box has closed.
struct BoxParams {
    std::string text;
    UINT type;
    std::vector<int> buttons;
};

// Box texts follow the language of the user interface: German or English.
bool GermanUi() {
    // Compares the primary language alone, so regional variants such as Austrian or Swiss German
    // also get German texts.
    return PRIMARYLANGID(LANGIDFROMLCID(GetThreadLocale())) == LANG_GERMAN;
}

// The ampersand marks the access key. OK and Cancel have none, as Enter and Escape are the usual
// keys for them.
const char* ButtonText(int id, bool german) {
    switch (id) {
    case IDOK:
        return "OK";
    case IDCANCEL:
        return german ? "Abbrechen" : "Cancel";
    case IDABORT:
        return german ? "&Abbrechen" : "&Abort";
    case IDRETRY:
        return german ? "&Wiederholen" : "&Retry";
    case IDIGNORE:
        return german ? "&Ignorieren" : "&Ignore";
    case IDYES:
        return german ? "&Ja" : "&Yes";
    case IDNO:
        return german ? "&Nein" : "&No";
    case IDTRYAGAIN:
        return german ? "&Wiederholen" : "&Try Again";
    case IDCONTINUE:
        return german ? "&Weiter" : "&Continue";
    }
    return "";
}

std::vector<int> ButtonSet(UINT type) {
    // The mask strips icon, default button and modality bits. MB_YESNO | MB_ICONQUESTION is 0x24,
    // and 0x24 & 0x0F leaves 4, which is MB_YESNO.
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE:
        return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL:
        return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO:
        return {IDYES, IDNO};
    case MB_RETRYCANCEL:
        return {IDRETRY, IDCANCEL};
    case MB_CANCELTRYCONTINUE:
        return {IDCANCEL, IDTRYAGAIN, IDCONTINUE};
    }
    // Reached for MB_OK and for undefined type values, so the list has at least one entry. BoxProc
    // relies on that when it computes n - 1.
    return {IDOK};
}

LPCSTR IconName(UINT type) {
    switch (type & MB_ICONMASK) {
    case MB_ICONHAND:
        return IDI_HAND;
    case MB_ICONQUESTION:
        return IDI_QUESTION;
    case MB_ICONEXCLAMATION:
        return IDI_EXCLAMATION;
    case MB_ICONASTERISK:
        return IDI_ASTERISK;
    }
    // Null tells BoxProc to leave out the icon and start the text at the left margin.
    return nullptr;
}

INT_PTR CALLBACK BoxProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Null until WM_INITDIALOG has stored the pointer. Messages can reach the procedure before
    // that, hence the check of p at WM_COMMAND.
    auto* p = reinterpret_cast<BoxParams*>(GetWindowLongPtr(dlg, DWLP_USER));
    if (msg == WM_INITDIALOG) {
        p = reinterpret_cast<BoxParams*>(lParam);
        SetWindowLongPtr(dlg, DWLP_USER, lParam);
        auto font = reinterpret_cast<HFONT>(SendMessage(dlg, WM_GETFONT, 0, 0));
        bool german = GermanUi();
        constexpr int margin = 12, buttonW = 75, buttonH = 23, gap = 6;
        int textLeft = margin;
        int contentBottom = margin;
        if (LPCSTR icon = IconName(p->type)) {
            HWND s = CreateWindowEx(0, "Static", "", WS_CHILD | WS_VISIBLE | SS_ICON, margin, margin, 32, 32, dlg,
                                    reinterpret_cast<HMENU>(20), nullptr, nullptr);
            SendMessage(s, STM_SETICON, reinterpret_cast<WPARAM>(LoadIcon(nullptr, icon)), 0);
            textLeft = margin + 32 + margin;
            contentBottom = margin + 32;
        }
        HDC hdc = GetDC(dlg);
        HGDIOBJ old = SelectObject(hdc, FontOr(font));
        // 400 pixels is the width at which the text wraps. DT_CALCRECT draws nothing and changes
        // tr to the measured size, so the same font must be selected here as the control gets
        // below.
        RECT tr{0, 0, 400, 0};
        DrawText(hdc, p->text.c_str(), -1, &tr, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
        // The old font goes back into the device context before it is released.
        SelectObject(hdc, old);
        ReleaseDC(dlg, hdc);
        HWND text =
            CreateWindowEx(0, "Static", p->text.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, textLeft,
                           margin, tr.right + 2, tr.bottom, dlg, reinterpret_cast<HMENU>(0xFFFF), nullptr, nullptr);
        SendMessage(text, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
        // The taller of icon and text decides where the button row starts.
        contentBottom = std::max<int>(contentBottom, margin + tr.bottom);
        int n = static_cast<int>(p->buttons.size());
        int buttonsWidth = n * buttonW + (n - 1) * gap;
        // The wider of text and button row wins. With an icon, text 100 wide and two buttons, the
        // text needs 56 + 100 + 12 = 168 and the row 156 + 24 = 180, so the width is 180 and the
        // first button starts at x = 12.
        int width = std::max(textLeft + static_cast<int>(tr.right) + margin, buttonsWidth + 2 * margin);
        int top = contentBottom + margin;
        int x = (width - buttonsWidth) / 2;
        // MB_DEFBUTTON2 is 0x100, which shifts down to index 1. An index beyond the last button is
        // clamped, so MB_DEFBUTTON4 on a box with two buttons picks the second.
        UINT defIndex = std::min<UINT>((p->type & MB_DEFMASK) >> 8, static_cast<UINT>(n - 1));
        HWND defButton = nullptr;
        for (int i = 0; i < n; ++i) {
            DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP |
                          (static_cast<UINT>(i) == defIndex ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
            // WS_GROUP on the first button starts a new group, in which the arrow keys move
            // between the buttons.
            if (i == 0)
                style |= WS_GROUP;
            HWND b =
                CreateWindowEx(0, "Button", ButtonText(p->buttons[i], german), style, x, top, buttonW, buttonH, dlg,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(p->buttons[i])), nullptr, nullptr);
            SendMessage(b, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
            if (static_cast<UINT>(i) == defIndex)
                defButton = b;
            x += buttonW + gap;
        }
        RECT client{0, 0, width, top + buttonH + margin};
        // The layout so far is in client coordinates. Caption and frame are added here because
        // SetWindowPos takes the outer size.
        AdjustWindowRectEx(&client, static_cast<DWORD>(GetWindowLong(dlg, GWL_STYLE)), FALSE,
                           static_cast<DWORD>(GetWindowLong(dlg, GWL_EXSTYLE)));
        int w = client.right - client.left, h = client.bottom - client.top;
        // The box is centred on the screen unless it has an owner, whose rectangle then replaces
        // this one.
        RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        if (HWND owner = GetWindow(dlg, GW_OWNER))
            GetWindowRect(owner, &area);
        SetWindowPos(dlg, nullptr, area.left + ((area.right - area.left) - w) / 2,
                     area.top + ((area.bottom - area.top) - h) / 2, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
        SendMessage(dlg, DM_SETDEFID, static_cast<WPARAM>(GetDlgCtrlID(defButton)), 0);
        SetFocus(defButton);
        // FALSE tells the dialog manager that the focus has been set here. TRUE would let it move
        // the focus to a control of its own choice.
        return FALSE;
    }
    if (msg == WM_COMMAND && p) {
        int id = LOWORD(wParam);
        auto has = [&](int b) { return std::find(p->buttons.begin(), p->buttons.end(), b) != p->buttons.end(); };
        // Escape and the close box arrive as IDCANCEL even when there is no such button. A box
        // with only OK then ends with IDOK, while one such as Yes/No stays open, because the
        // caller expects one of its own ids.
        if (id == IDCANCEL && !has(IDCANCEL)) {
            if (p->buttons.size() == 1 && p->buttons[0] == IDOK)
                EndDialog(dlg, IDOK); // Escape on a box with only OK
            return TRUE;
        }
        // Ids outside the button set, such as those of the icon and text controls, do not close
        // the box.
        if (has(id))
            EndDialog(dlg, id);
        return TRUE;
    }
    return FALSE;
}

using tlx::bytes::AppendLe16;
using tlx::bytes::AppendLe32;

} // namespace

} // namespace tlx::user

using namespace tlx::user;

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    BoxParams params{text ? text : "", type, ButtonSet(type)};
    // An empty dialog template: the procedure adds the controls once it knows the text's size.
    std::vector<BYTE> t;
    // DS_SETFONT obliges the template to carry a point size and a face name after the title.
    // Without the flag those words must not be written.
    DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    AppendLe32(t, style);
    AppendLe32(t, (type & (MB_TOPMOST | MB_SYSTEMMODAL)) ? WS_EX_TOPMOST : 0);
    // Five 16-bit fields follow the two style words: the item count, then x, y, width and height.
    for (int i = 0; i < 5; ++i)
        AppendLe16(t, 0); // no items, position and size set later
    AppendLe16(t, 0);     // menu
    AppendLe16(t, 0);     // class
    for (char16_t c : Utf8ToUtf16(caption ? caption : (GermanUi() ? "Fehler" : "Error")))
        AppendLe16(t, c);
    // Ends the title string. The next word is the point size of the font.
    AppendLe16(t, 0);
    AppendLe16(t, 8);
    for (char16_t c : std::u16string(u"MS Shell Dlg"))
        AppendLe16(t, c);
    AppendLe16(t, 0);
    // The template must start on a DWORD boundary, which a byte vector does not promise. The size
    // is rounded up, so 50 bytes take 13 DWORDs, and the spare bytes are zero.
    std::vector<DWORD> aligned((t.size() + 3) / 4);
    memcpy(aligned.data(), t.data(), t.size());
    INT_PTR r = DialogBoxIndirectParam(nullptr, reinterpret_cast<LPCDLGTEMPLATE>(aligned.data()), owner, BoxProc,
                                       reinterpret_cast<LPARAM>(&params));
    // A negative result means the dialog could not be created, which callers of MessageBox see as
    // 0.
    return r < 0 ? 0 : static_cast<int>(r);
}

BOOL MessageBeep(UINT) {
    return TRUE;
}
