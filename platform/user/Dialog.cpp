// Dialogs from templates: the template reader, creation in dialog units, modal and modeless dialogs,
// the dialog procedure's results and DefDlgProc.
#include "platform/user/Dialog.h"
#include "platform/user/Controls.h"
#include "platform/user/Menus.h"
#include "platform/user/TemplateReader.h"
#include "platform/user/UserInternal.h"
#include "platform/win32/Resource.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <utility>

namespace tlx::user {

namespace {

// Builds dialogs from binary templates and runs them. A template is parsed into plain records,
// CreateFromTemplate makes the window and its controls from them, and RunModal pumps messages
// until EndDialog marks the dialog as ended. The functions share a map from window handle to
// DialogInfo, filled once the window exists and erased on WM_NCDESTROY, so the record has to be
// looked up again after handlers have run. DefDlgProc tries the dialog procedure first and its own
// defaults second. IsDialogMessage turns keys into WM_NEXTDLGCTL and WM_COMMAND messages, which
// come back through the dialog's own procedure.
struct ItemTemplate {
    DWORD style = 0;
    DWORD exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    DWORD id = 0;
    std::string className;
    WORD classOrdinal = 0;
    std::string title;
    WORD titleOrdinal = 0;
    bool titleIsOrdinal = false;
    // Points into the template's own memory, so that memory must outlive the parsed item.
    const BYTE* extra = nullptr;
    WORD extraSize = 0;
};

struct DialogTemplate {
    DWORD style = 0;
    DWORD exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    std::string menu;
    WORD menuOrdinal = 0;
    std::string className;
    WORD classOrdinal = 0;
    std::string title;
    WORD pointSize = 0;
    WORD weight = 400;
    BYTE italic = 0;
    BYTE charset = 1;
    std::string face;
    std::vector<ItemTemplate> items;
};

// Dialog fonts larger than this are taken at this size: no dialog needs more, and a hostile template's
// huge size would make every measurement render glyphs thousands of pixels high.
constexpr WORD kLargestPointSize = 72;

// Reads the older and the extended template form into the same record. Reads must stay in this
// order, since the reader moves on with them. On failure t may already be partly filled, so
// callers drop it.
bool ParseTemplate(const BYTE* data, const BYTE* end, DialogTemplate* t) {
    TemplateReader r(data, end);
    // The extended form starts with the words 1 and 0xFFFF; in the older form the same four bytes
    // are the style.
    bool ex = r.Need(4) && data[0] == 1 && data[1] == 0 && data[2] == 0xFF && data[3] == 0xFF;
    WORD count;
    if (ex) {
        r.Skip(4);
        r.Dword(); // help id
        t->exStyle = r.Dword();
        t->style = r.Dword();
    } else {
        t->style = r.Dword();
        t->exStyle = r.Dword();
    }
    count = r.Word();
    t->x = r.Short();
    t->y = r.Short();
    t->cx = r.Short();
    t->cy = r.Short();
    r.NameOrOrdinal(&t->menu, &t->menuOrdinal);
    r.NameOrOrdinal(&t->className, &t->classOrdinal);
    t->title = r.String();
    if (t->style & DS_SETFONT) {
        t->pointSize = std::min(r.Word(), kLargestPointSize);
        if (ex) {
            t->weight = r.Word();
            t->italic = static_cast<BYTE>(r.Word() & 0xFF); // italic and charset bytes
        }
        t->face = r.String();
    }
    // Stops once the reader has failed, so a large count in a short template does not go on adding
    // items.
    for (WORD i = 0; i < count && r.ok(); ++i) {
        r.Align(4);
        ItemTemplate it;
        if (ex) {
            r.Dword(); // help id
            it.exStyle = r.Dword();
            it.style = r.Dword();
        } else {
            it.style = r.Dword();
            it.exStyle = r.Dword();
        }
        it.x = r.Short();
        it.y = r.Short();
        it.cx = r.Short();
        it.cy = r.Short();
        it.id = ex ? r.Dword() : r.Word();
        r.NameOrOrdinal(&it.className, &it.classOrdinal);
        r.NameOrOrdinal(&it.title, &it.titleOrdinal, &it.titleIsOrdinal);
        it.extraSize = r.Word();
        it.extra = it.extraSize ? r.Here() : nullptr;
        r.Skip(it.extraSize);
        t->items.push_back(std::move(it));
    }
    return r.ok();
}

// Templates can name the standard classes by number, 0x80 to 0x85. Another number gives null, and
// CreateFromTemplate then leaves the item out.
const char* ClassForOrdinal(WORD ordinal) {
    switch (ordinal) {
    case 0x80:
        return "Button";
    case 0x81:
        return "Edit";
    case 0x82:
        return "Static";
    case 0x83:
        return "ListBox";
    case 0x84:
        return "ScrollBar";
    case 0x85:
        return "ComboBox";
    }
    return nullptr;
}

// Kept from just after the window's creation until WM_NCDESTROY. While CreateWindowEx is still
// running there is no record, which is why DefDlgProc checks for null. A defId of 0 means that no
// default button has been recorded.
struct DialogInfo {
    HFONT font = nullptr;
    bool ownsFont = false;
    SIZE base{8, 16};
    bool ended = false;
    INT_PTR result = 0;
    UINT defId = 0;
    HWND savedFocus = nullptr;
    HWND ownerToEnable = nullptr; // disabled by the modal run
};

std::map<HWND, DialogInfo>& Infos() {
    static std::map<HWND, DialogInfo> infos;
    return infos;
}

// The lock covers the lookup, not the later use of the pointer. Entries of a std::map stay in
// place when others come or go, so the pointer holds until this dialog's own entry is erased; look
// it up again after a call that may destroy the dialog.
DialogInfo* InfoOf(HWND dlg) {
    std::lock_guard<std::recursive_mutex> g(Lock());
    auto it = Infos().find(dlg);
    return it == Infos().end() ? nullptr : &it->second;
}

// Measures the character size that dialog units scale with. The width is the mean over 52 letters,
// rounded: an extent of 338 gives 338 / 26 = 13, then (13 + 1) / 2 = 7. If either measure comes
// out as zero, 6 by 13 is used.
SIZE BaseUnits(HFONT font) {
    HDC hdc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(hdc, font ? font : GetStockObject(DEFAULT_GUI_FONT));
    SIZE ext{};
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    GetTextExtentPoint32(hdc, kAlphabet, 52, &ext);
    TEXTMETRIC tm{};
    GetTextMetrics(hdc, &tm);
    SelectObject(hdc, old);
    ReleaseDC(nullptr, hdc);
    SIZE base{(ext.cx / 26 + 1) / 2, tm.tmHeight};
    if (base.cx <= 0 || base.cy <= 0)
        base = SIZE{6, 13};
    return base;
}

// A horizontal unit is a quarter of the base width: 50 units at a width of 6 are 300 / 4 = 75
// pixels. Multiplying first keeps the fraction until the end.
int DuX(int v, SIZE base) {
    return (v * base.cx) / 4;
}
int DuY(int v, SIZE base) {
    return (v * base.cy) / 8;
}

// Looks at direct children in z-order and skips hidden and disabled ones; the controls of pages
// inside the dialog are not entered.
HWND FirstTabStop(HWND dlg) {
    for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        LONG s = GetWindowLong(c, GWL_STYLE);
        if ((s & WS_TABSTOP) && (s & WS_VISIBLE) && !(s & WS_DISABLED))
            return c;
    }
    return nullptr;
}

// The control is asked, since its class name alone would not tell a push button from a check box.
bool IsPushButton(HWND h) {
    LRESULT code = SendMessage(h, WM_GETDLGCODE, 0, 0);
    return code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON);
}

// Moves the default-button look to the button that gets the focus, or back to the dialog's default.
void UpdateDefaultButton(HWND dlg, HWND newFocus) {
    LRESULT def = SendMessage(dlg, DM_GETDEFID, 0, 0);
    HWND defButton = HIWORD(def) == DC_HASDEFID ? GetDlgItem(dlg, LOWORD(def)) : nullptr;
    HWND target = newFocus && IsPushButton(newFocus) ? newFocus : defButton;
    // One pass takes the look from the old button and gives it to the new one. Controls that
    // report neither push button code are left alone.
    for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        LRESULT code = SendMessage(c, WM_GETDLGCODE, 0, 0);
        if (code & DLGC_DEFPUSHBUTTON && c != target)
            SendMessage(c, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
        else if ((code & DLGC_UNDEFPUSHBUTTON) && c == target)
            SendMessage(c, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    }
}

// Settles the default button before the control learns of the focus, then selects the whole text
// of a control that supports it. Null is ignored, so callers may pass the result of a failed
// search.
void FocusControl(HWND dlg, HWND ctl) {
    if (!ctl)
        return;
    UpdateDefaultButton(dlg, ctl);
    SetFocus(ctl);
    if (SendMessage(ctl, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)
        SendMessage(ctl, EM_SETSEL, 0, -1);
}

// Creates the window hidden, then its record, procedure, font and controls, and sends
// WM_INITDIALOG when they are in place. These steps run handlers that may destroy the dialog,
// hence the IsWindow checks; null is returned if it did not survive.
HWND CreateFromTemplate(HINSTANCE instance, const DialogTemplate& t, HWND parent, DLGPROC proc, LPARAM param) {
    RegisterSystemClasses();
    HFONT font = nullptr;
    if (t.style & DS_SETFONT) {
        LOGFONT lf{};
        // Turns points into pixels at 96 per inch, rounded: 8 points give (768 + 36) / 72 = 11.
        // The minus sign asks for character height instead of cell height.
        lf.lfHeight = -((t.pointSize * 96 + 36) / 72);
        lf.lfWeight = t.weight;
        lf.lfItalic = t.italic;
        lf.lfCharSet = t.charset;
        strncpy(lf.lfFaceName, t.face.c_str(), LF_FACESIZE - 1);
        font = CreateFontIndirect(&lf);
    }
    SIZE base = BaseUnits(font);
    // The visible bit is held back until the controls exist and WM_INITDIALOG has run; the end of
    // the function reads it from t.style.
    DWORD style = t.style & ~WS_VISIBLE;
    DWORD exStyle = t.exStyle;
    if (style & DS_MODALFRAME)
        exStyle |= WS_EX_DLGMODALFRAME;
    // A page to be embedded gives up its caption and popup bits to become a child, and
    // WS_EX_CONTROLPARENT lets Collect and TabRoot join its controls to the outer dialog's.
    if (style & DS_CONTROL) {
        style = (style & ~(WS_CAPTION | WS_SYSMENU | WS_POPUP)) | WS_CHILD;
        exStyle |= WS_EX_CONTROLPARENT;
    }
    // The template gives the client size, so the frame is added around it. That moves rc.left and
    // rc.top to zero or below, and adding them to the position further down puts the client area,
    // not the frame, where the template asks.
    RECT rc{0, 0, DuX(t.cx, base), DuY(t.cy, base)};
    AdjustWindowRectEx(&rc, style, !t.menu.empty() || t.menuOrdinal, exStyle);
    int width = rc.right - rc.left;
    int height = rc.bottom - rc.top;
    int x = DuX(t.x, base) + rc.left;
    int y = DuY(t.y, base) + rc.top;
    if (style & WS_CHILD) {
        x = DuX(t.x, base);
        y = DuY(t.y, base);
    } else if (style & (DS_CENTER | DS_CENTERMOUSE)) {
        // Centres on the owner's top-level window, or on the screen without one: a dialog 304 wide
        // on a screen 1024 wide starts at (1024 - 304) / 2 = 360.
        RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        if (parent)
            GetWindowRect(GetAncestor(parent, GA_ROOT), &area);
        x = area.left + ((area.right - area.left) - width) / 2;
        y = area.top + ((area.bottom - area.top) - height) / 2;
    } else if (parent && !(style & DS_ABSALIGN)) {
        POINT o{0, 0};
        ClientToScreen(GetAncestor(parent, GA_ROOT), &o);
        x += o.x;
        y += o.y;
    }
    LPCSTR className = "#32770";
    if (!t.className.empty())
        className = t.className.c_str();
    else if (t.classOrdinal)
        className = MAKEINTATOM(t.classOrdinal);
    if (className == WC_DIALOG)
        className = "#32770";
    // The template's menu becomes the dialog's menu bar; it is destroyed with the window.
    HMENU menu = nullptr;
    // A child window's menu argument is taken as its control id, so no menu is loaded for one.
    if (!(style & WS_CHILD) && (t.menuOrdinal || !t.menu.empty()))
        menu = LoadMenu(instance, t.menuOrdinal ? MAKEINTRESOURCE(t.menuOrdinal) : t.menu.c_str());
    HWND dlg = CreateWindowEx(exStyle, className, t.title.c_str(), style, x, y, width, height, parent, menu, instance,
                              reinterpret_cast<LPVOID>(param));
    if (!dlg) {
        if (font)
            DeleteObject(font);
        if (menu)
            DestroyMenu(menu);
        return nullptr;
    }
    {
        std::lock_guard<std::recursive_mutex> g(Lock());
        DialogInfo& info = Infos()[dlg];
        info.font = font;
        info.ownsFont = font != nullptr;
        info.base = base;
    }
    // Attached after creation, so the dialog procedure does not see the creation messages;
    // DefDlgProc answers those with its defaults.
    SetWindowLongPtr(dlg, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
    if (font)
        SendMessage(dlg, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    for (const ItemTemplate& it : t.items) {
        LPCSTR cls = it.className.empty() ? ClassForOrdinal(it.classOrdinal) : it.className.c_str();
        if (!cls)
            continue;
        LPCSTR title = it.titleIsOrdinal ? MAKEINTRESOURCE(it.titleOrdinal) : it.title.c_str();
        HWND c = CreateWindowEx(it.exStyle | WS_EX_NOPARENTNOTIFY, cls, title, it.style | WS_CHILD, DuX(it.x, base),
                                DuY(it.y, base), DuX(it.cx, base), DuY(it.cy, base), dlg,
                                reinterpret_cast<HMENU>(static_cast<UINT_PTR>(it.id)), instance,
                                const_cast<BYTE*>(it.extra));
        if (!c) {
            if (!(t.style & DS_NOFAILCREATE)) {
                // Destroying the dialog sends WM_NCDESTROY, which also releases the font and the
                // record. With DS_NOFAILCREATE the dialog goes on without the missing control.
                DestroyWindow(dlg);
                return nullptr;
            }
            continue;
        }
        if (font)
            SendMessage(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        // The low four bits hold the button type, but other classes use them for styles of their
        // own, so the class is checked too. The first default button wins; for a dialog with none
        // recorded, DM_GETDEFID searches the children.
        if ((it.style & 0x0F) == BS_DEFPUSHBUTTON && ClassForOrdinal(it.classOrdinal) &&
            !strcmp(ClassForOrdinal(it.classOrdinal), "Button")) {
            if (DialogInfo* info = InfoOf(dlg); info && !info->defId)
                info->defId = it.id;
        }
    }
    if (!IsWindow(dlg))
        return nullptr;
    HWND first = FirstTabStop(dlg);
    // A nonzero answer asks for the focus to be set here; zero means that the procedure has dealt
    // with it. The tab stop is looked up again because the procedure may have hidden or disabled
    // controls.
    if (SendMessage(dlg, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param) && IsWindow(dlg)) {
        first = FirstTabStop(dlg);
        if (first)
            FocusControl(dlg, first);
    }
    if (!IsWindow(dlg))
        return nullptr;
    if (t.style & WS_VISIBLE) {
        ShowWindow(dlg, SW_SHOWNORMAL);
        UpdateWindow(dlg);
    }
    return dlg;
}

// The resource's size gives the reader its end. A template that does not parse is reported with
// the same kind of error as a missing resource.
bool LoadTemplate(HINSTANCE instance, LPCSTR name, DialogTemplate* t) {
    HRSRC res = FindResource(reinterpret_cast<HMODULE>(instance), name, RT_DIALOG);
    if (!res)
        return false;
    HGLOBAL data = LoadResource(reinterpret_cast<HMODULE>(instance), res);
    auto* p = static_cast<const BYTE*>(LockResource(data));
    DWORD size = SizeofResource(reinterpret_cast<HMODULE>(instance), res);
    if (!p || !ParseTemplate(p, p + size, t)) {
        SetError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return false;
    }
    return true;
}

// A modal dialog or box belongs to the top-level window of its parent; made without one while a shown
// window of the thread is active, it belongs to that window, which it holds and stays over.
HWND ModalOwnerOf(HWND parent) {
    HWND owner = parent;
    if (!owner && IsWindowVisible(GetActiveWindow()))
        owner = GetActiveWindow();
    return owner ? GetAncestor(owner, GA_ROOT) : nullptr;
}

// Disables the owner, pumps messages until the dialog has ended, then enables the owner, destroys
// the dialog and hands activation back. The result must be read before DestroyWindow, which erases
// the record. The answer is -1 if the dialog was not created or its record is already gone.
INT_PTR RunModal(HWND dlg, HWND owner) {
    if (!dlg)
        return -1;
    // An owner that was disabled beforehand, say by an outer modal dialog, stays so at the end.
    bool ownerWasEnabled = owner && IsWindowEnabled(owner);
    if (ownerWasEnabled) {
        EnableWindow(owner, FALSE);
        EnableOwnerWhenEnded(dlg, owner);
    }
    // A template without WS_VISIBLE is shown here, unless WM_INITDIALOG has already ended the
    // dialog.
    if (!(GetWindowLong(dlg, GWL_STYLE) & WS_VISIBLE) && InfoOf(dlg) && !InfoOf(dlg)->ended) {
        ShowWindow(dlg, SW_SHOWNORMAL);
        UpdateWindow(dlg);
    }
    MSG m;
    bool quit = false;
    // The record is looked up afresh because a handler may destroy the dialog without calling
    // EndDialog.
    while (IsWindow(dlg) && InfoOf(dlg) && !InfoOf(dlg)->ended) {
        if (!GetMessage(&m, nullptr, 0, 0)) {
            quit = true;
            break;
        }
        if (!IsDialogMessage(dlg, &m)) {
            TranslateMessage(&m);
            DispatchMessage(&m);
        }
    }
    INT_PTR result = -1;
    if (DialogInfo* info = InfoOf(dlg))
        result = info->result;
    // EndDialog usually did this already. It is needed when the loop stopped on WM_QUIT, when the
    // dialog was destroyed directly, or when it ended during WM_INITDIALOG, before the owner was
    // disabled.
    if (ownerWasEnabled && IsWindow(owner))
        EnableWindow(owner, TRUE);
    if (IsWindow(dlg)) {
        DestroyWindow(dlg);
    }
    if (owner && IsWindow(owner) && (!GetActiveWindow() || GetActiveWindow() == dlg))
        SetActiveWindow(GetAncestor(owner, GA_ROOT));
    if (quit)
        PostQuitMessage(static_cast<int>(m.wParam)); // the outer loop must see it too
    return result;
}

} // namespace

void EnableOwnerWhenEnded(HWND dialog, HWND owner) {
    if (DialogInfo* info = InfoOf(dialog))
        info->ownerToEnable = owner;
}

SIZE DialogBaseUnitsOf(HWND dlg) {
    DialogInfo* info = InfoOf(dlg);
    return info ? info->base : BaseUnits(nullptr);
}

} // namespace tlx::user

using namespace tlx::user;

HWND CreateDialogIndirectParam(HINSTANCE instance, LPCDLGTEMPLATE tmpl, HWND parent, DLGPROC proc, LPARAM param) {
    DialogTemplate t;
    if (!tmpl || !ParseTemplate(reinterpret_cast<const BYTE*>(tmpl), nullptr, &t)) {
        SetError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return CreateFromTemplate(instance, t, parent, proc, param);
}

HWND CreateDialogParam(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC proc, LPARAM param) {
    DialogTemplate t;
    if (!LoadTemplate(instance, templateName, &t))
        return nullptr;
    return CreateFromTemplate(instance, t, parent, proc, param);
}

INT_PTR DialogBoxIndirectParam(HINSTANCE instance, LPCDLGTEMPLATE tmpl, HWND parent, DLGPROC proc, LPARAM param) {
    DialogTemplate t;
    if (!tmpl || !ParseTemplate(reinterpret_cast<const BYTE*>(tmpl), nullptr, &t)) {
        SetError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    // Settled before the dialog exists, because the dialog could itself become the active window
    // that ModalOwnerOf looks at.
    HWND owner = ModalOwnerOf(parent);
    return RunModal(CreateFromTemplate(instance, t, owner, proc, param), owner);
}

INT_PTR DialogBoxParam(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC proc, LPARAM param) {
    DialogTemplate t;
    if (!LoadTemplate(instance, templateName, &t))
        return -1;
    HWND owner = ModalOwnerOf(parent);
    return RunModal(CreateFromTemplate(instance, t, owner, proc, param), owner);
}

// Marks the dialog as ended and hides it, but leaves its destruction to RunModal; a modeless
// dialog stays alive, hidden. WM_INITDIALOG may call this, since the record exists by then.
BOOL EndDialog(HWND dialog, INT_PTR result) {
    DialogInfo* info = InfoOf(dialog);
    if (!info) {
        SetError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    info->ended = true;
    info->result = result;
    // The owner first: hiding the active dialog activates another window, and a disabled owner
    // cannot be that window.
    if (HWND owner = std::exchange(info->ownerToEnable, nullptr); owner && IsWindow(owner))
        EnableWindow(owner, TRUE);
    ShowWindow(dialog, SW_HIDE);
    PostMessage(dialog, WM_NULL, 0, 0); // wakes the modal loop
    return TRUE;
}

// The dialog procedure goes first, and a zero return sends the message to the defaults below.
// Nonzero means handled, and the answer is then read from DWLP_MSGRESULT, except for the listed
// messages, where the return value is itself the answer, such as a brush.
LRESULT DefDlgProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto proc = reinterpret_cast<DLGPROC>(GetWindowLongPtr(dlg, DWLP_DLGPROC));
    if (proc) {
        // Cleared beforehand so that a result left by an earlier message is not reported for this
        // one.
        SetWindowLongPtr(dlg, DWLP_MSGRESULT, 0);
        INT_PTR r = proc(dlg, msg, wParam, lParam);
        if (!IsWindow(dlg))
            return r;
        if (r) {
            switch (msg) {
            case WM_CTLCOLORMSGBOX:
            case WM_CTLCOLOREDIT:
            case WM_CTLCOLORLISTBOX:
            case WM_CTLCOLORBTN:
            case WM_CTLCOLORDLG:
            case WM_CTLCOLORSCROLLBAR:
            case WM_CTLCOLORSTATIC:
            case WM_COMPAREITEM:
            case WM_VKEYTOITEM:
            case WM_CHARTOITEM:
            case WM_INITDIALOG:
                return r;
            }
            return GetWindowLongPtr(dlg, DWLP_MSGRESULT);
        }
    }
    DialogInfo* info = InfoOf(dlg);
    switch (msg) {
    case WM_INITDIALOG:
        return 0;
    case WM_ERASEBKGND: {
        auto hdc = reinterpret_cast<HDC>(wParam);
        // Sent to the dialog itself so that its procedure can choose the brush; if it declines,
        // OnPainting answers with the button face.
        auto brush = reinterpret_cast<HBRUSH>(SendMessage(dlg, WM_CTLCOLORDLG, wParam, reinterpret_cast<LPARAM>(dlg)));
        if (!brush)
            brush = GetSysColorBrush(COLOR_BTNFACE);
        RECT rc;
        GetClipBox(hdc, &rc);
        FillRect(hdc, &rc, brush);
        return 1;
    }
    case WM_SETFONT:
        if (info)
            info->font = reinterpret_cast<HFONT>(wParam);
        return 0;
    case WM_GETFONT:
        return info ? reinterpret_cast<LRESULT>(info->font) : 0;
    case WM_ACTIVATE:
        if (!info)
            break;
        if (LOWORD(wParam) == WA_INACTIVE) {
            HWND f = GetFocus();
            if (f && IsChild(dlg, f))
                info->savedFocus = f;
        } else {
            // The remembered control may be gone by now; then the first tab stop is used, and the
            // dialog itself if there is none.
            HWND f = info->savedFocus && IsWindow(info->savedFocus) ? info->savedFocus : FirstTabStop(dlg);
            if (f)
                FocusControl(dlg, f);
            else
                SetFocus(dlg);
        }
        return 0;
    case WM_SETFOCUS: {
        HWND f = info && info->savedFocus && IsWindow(info->savedFocus) ? info->savedFocus : FirstTabStop(dlg);
        if (f)
            FocusControl(dlg, f);
        return 0;
    }
    case WM_CLOSE:
        // Closing acts like the Cancel button, so the procedure decides whether the dialog ends.
        // Returning 0 keeps the message from DefWindowProc, which would destroy the window.
        PostMessage(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                    reinterpret_cast<LPARAM>(GetDlgItem(dlg, IDCANCEL)));
        return 0;
    case DM_GETDEFID: {
        // A recorded id wins; otherwise the children are searched for a button that has the
        // default look. An answer of 0 lacks DC_HASDEFID in its high word and so means none.
        if (info && info->defId)
            return MAKELRESULT(info->defId, DC_HASDEFID);
        for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
            if (SendMessage(c, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON)
                return MAKELRESULT(GetDlgCtrlID(c), DC_HASDEFID);
        return 0;
    }
    case DM_SETDEFID:
        if (info)
            info->defId = static_cast<UINT>(wParam);
        UpdateDefaultButton(dlg, GetFocus());
        return TRUE;
    case WM_NEXTDLGCTL: {
        // With lParam set, wParam is the handle of the control to go to; without it, wParam is a
        // direction, nonzero for backwards.
        HWND target = lParam ? reinterpret_cast<HWND>(wParam) : GetNextDlgTabItem(dlg, GetFocus(), wParam != 0);
        FocusControl(dlg, target);
        return 0;
    }
    case WM_NCDESTROY: {
        std::lock_guard<std::recursive_mutex> g(Lock());
        auto it = Infos().find(dlg);
        if (it != Infos().end()) {
            if (it->second.ownsFont)
                DeleteObject(it->second.font);
            Infos().erase(it);
        }
        // Breaks instead of returning, because DefWindowProc has its own clean-up to do for this
        // message.
        break;
    }
    }
    return DefWindowProc(dlg, msg, wParam, lParam);
}

namespace {
bool Navigable(HWND h) {
    LONG s = GetWindowLong(h, GWL_STYLE);
    return (s & WS_VISIBLE) && !(s & WS_DISABLED);
}

// The dialog's controls in tab order: its children in z-order, and the controls of child windows marked
// WS_EX_CONTROLPARENT (pages inside the dialog) in their place.
void Collect(HWND parent, std::vector<HWND>* out) {
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        // A page contributes its controls and not itself. A hidden or disabled page is listed like
        // a plain control instead, which keeps its contents out, and Navigable rejects it later.
        if ((GetWindowLong(c, GWL_EXSTYLE) & WS_EX_CONTROLPARENT) && Navigable(c)) {
            Collect(c, out);
            continue;
        }
        out->push_back(c);
    }
}

std::vector<HWND> Children(HWND dlg) {
    std::vector<HWND> out;
    Collect(dlg, &out);
    return out;
}
} // namespace

HWND GetNextDlgTabItem(HWND dlg, HWND control, BOOL previous) {
    std::vector<HWND> list = Children(dlg);
    if (list.empty())
        return nullptr;
    int n = static_cast<int>(list.size());
    int start = static_cast<int>(std::find(list.begin(), list.end(), control) - list.begin());
    // For a control not in the list the walk starts just outside it: forwards the first candidate
    // is item 0, backwards it is the last item.
    if (start == n)
        start = previous ? 0 : n - 1;
    for (int k = 1; k <= n; ++k) {
        // The second remainder keeps the index in range when walking back: with n = 5 and start =
        // 0, k = 1 gives -1, which becomes 4. The final step, k = n, comes back to the starting
        // item itself.
        int i = ((start + (previous ? -k : k)) % n + n) % n;
        if (Navigable(list[i]) && (GetWindowLong(list[i], GWL_STYLE) & WS_TABSTOP))
            return list[i];
    }
    return control;
}

HWND GetNextDlgGroupItem(HWND dlg, HWND control, BOOL previous) {
    std::vector<HWND> list;
    HWND parent = GetParent(control);
    for (HWND c = GetWindow(parent ? parent : dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        list.push_back(c);
    int n = static_cast<int>(list.size());
    int at = static_cast<int>(std::find(list.begin(), list.end(), control) - list.begin());
    if (at == n)
        return nullptr;
    // The group runs from the nearest WS_GROUP at or before the control to just before the next one.
    int first = at;
    while (first > 0 && !(GetWindowLong(list[first], GWL_STYLE) & WS_GROUP))
        --first;
    int last = at + 1;
    while (last < n && !(GetWindowLong(list[last], GWL_STYLE) & WS_GROUP))
        ++last;
    int size = last - first;
    for (int k = 1; k <= size; ++k) {
        // Wraps inside the group: with first = 2, last = 5 and at = 4, one step forward gives 2 +
        // 3 % 3 = 2.
        int i = first + (((at - first) + (previous ? -k : k)) % size + size) % size;
        if (Navigable(list[i]))
            return list[i];
    }
    return control;
}

namespace {
// The control whose text marks `ch` with '&' (not "&&"), searched from the one after the focus.
HWND MnemonicControl(HWND dlg, HWND focus, char32_t ch) {
    std::vector<HWND> list = Children(dlg);
    int n = static_cast<int>(list.size());
    int start = static_cast<int>(std::find(list.begin(), list.end(), focus) - list.begin());
    // The focused control is tried last, so pressing a letter again moves on to the next control
    // that shares it.
    for (int k = 1; k <= n; ++k) {
        HWND c = list[(start + k) % n];
        if (!Navigable(c))
            continue;
        char text[256];
        GetWindowText(c, text, sizeof text);
        // The first single '&' decides: in "R&&D &Plan" the pair is skipped and P is the marked
        // letter. A later mark is not looked at.
        for (const char* p = text; *p; ++p) {
            if (*p != '&')
                continue;
            if (p[1] == '&') {
                ++p;
                continue;
            }
            if (p[1] && tolower(static_cast<unsigned char>(p[1])) ==
                            static_cast<int>(ch < 128 ? tolower(static_cast<int>(ch)) : -1))
                return c;
            break;
        }
    }
    return nullptr;
}

// A label hands the focus on to the next control; a button is pressed.
void ActivateMnemonic(HWND dlg, HWND c) {
    LRESULT code = SendMessage(c, WM_GETDLGCODE, 0, 0);
    if (code & DLGC_STATIC) {
        std::vector<HWND> list = Children(dlg);
        auto it = std::find(list.begin(), list.end(), c);
        // Searches forward without wrapping, so a label with no usable control after it does
        // nothing.
        for (++it; it != list.end(); ++it)
            if (Navigable(*it) && !(SendMessage(*it, WM_GETDLGCODE, 0, 0) & DLGC_STATIC)) {
                SendMessage(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(*it), TRUE);
                return;
            }
        return;
    }
    if (code & DLGC_BUTTON) {
        SendMessage(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(c), TRUE);
        SendMessage(c, BM_CLICK, 0, 0);
        return;
    }
    SendMessage(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(c), TRUE);
}
} // namespace

namespace {
// The dialog whose controls Tab walks: a page inside a dialog (a child marked WS_EX_CONTROLPARENT)
// hands the walk to the dialog that holds it, so that Tab goes on to the controls beside the page.
HWND TabRoot(HWND dlg) {
    HWND root = dlg;
    while ((GetWindowLong(root, GWL_STYLE) & WS_CHILD) && (GetWindowLong(root, GWL_EXSTYLE) & WS_EX_CONTROLPARENT)) {
        HWND parent = GetParent(root);
        if (!parent)
            break;
        root = parent;
    }
    return root;
}
} // namespace

BOOL IsDialogMessage(HWND dlg, LPMSG msg) {
    // Messages for other windows are refused, and the caller must dispatch them. For the dialog
    // and its children TRUE means that the message is finished, dispatched here if need be, so the
    // caller must not dispatch it again.
    if (!msg || !dlg || (msg->hwnd != dlg && !IsChild(dlg, msg->hwnd)))
        return FALSE;
    if (msg->message == WM_KEYDOWN || msg->message == WM_CHAR) {
        HWND focus = msg->hwnd;
        // The focused control says which keys it wants, and gets the message itself to decide by.
        LRESULT code = SendMessage(focus, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
        bool wantsAll = code & (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE);
        UINT vk = static_cast<UINT>(msg->wParam);
        bool shift = GetKeyState(VK_SHIFT) < 0;
        if (msg->message == WM_KEYDOWN && !wantsAll) {
            switch (vk) {
            case VK_TAB:
                if (code & DLGC_WANTTAB)
                    break;
                SendMessage(TabRoot(dlg), WM_NEXTDLGCTL, shift, 0);
                return TRUE;
            case VK_LEFT:
            case VK_RIGHT:
            case VK_UP:
            case VK_DOWN: {
                if (code & DLGC_WANTARROWS)
                    break;
                HWND next = GetNextDlgGroupItem(dlg, focus, vk == VK_LEFT || vk == VK_UP);
                if (next && next != focus) {
                    SendMessage(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(next), TRUE);
                    // In a radio group the arrows move the check mark together with the focus.
                    if (SendMessage(next, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON)
                        SendMessage(next, BM_CLICK, 0, 0);
                }
                return TRUE;
            }
            case VK_RETURN: {
                // Enter presses the focused push button, else the dialog's default, else IDOK. The
                // command is sent even when no control has that id, but a disabled button swallows
                // the key.
                UINT id = IDOK;
                HWND button = nullptr;
                if (IsPushButton(focus)) {
                    button = focus;
                    id = static_cast<UINT>(GetDlgCtrlID(focus));
                } else {
                    LRESULT def = SendMessage(dlg, DM_GETDEFID, 0, 0);
                    if (HIWORD(def) == DC_HASDEFID)
                        id = LOWORD(def);
                    button = GetDlgItem(dlg, static_cast<int>(id));
                }
                if (button && !IsWindowEnabled(button))
                    return TRUE;
                SendMessage(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
                return TRUE;
            }
            case VK_ESCAPE: {
                HWND cancel = GetDlgItem(dlg, IDCANCEL);
                if (cancel && !IsWindowEnabled(cancel))
                    return TRUE;
                SendMessage(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
                return TRUE;
            }
            }
        }
        // Mnemonics: a character the focus does not take selects the control whose text marks it.
        if (msg->message == WM_CHAR && !wantsAll && !(code & DLGC_WANTCHARS) && vk > ' ') {
            if (HWND c = MnemonicControl(dlg, focus, static_cast<char32_t>(vk))) {
                ActivateMnemonic(dlg, c);
                return TRUE;
            }
        }
        // The characters of keys the dialog handled are not passed on.
        if (msg->message == WM_CHAR && !wantsAll && !(code & DLGC_WANTCHARS) &&
            ((vk == '\t' && !(code & DLGC_WANTTAB)) || vk == '\r' || vk == 27))
            return TRUE;
    }
    if (msg->message == WM_SYSCHAR) { // Alt and a letter
        // With Alt held the letter works even while the focus is in a control that takes plain
        // characters.
        if (HWND c = MnemonicControl(dlg, msg->hwnd, static_cast<char32_t>(msg->wParam))) {
            ActivateMnemonic(dlg, c);
            return TRUE;
        }
    }
    TranslateMessage(msg);
    DispatchMessage(msg);
    return TRUE;
}

BOOL MapDialogRect(HWND dlg, LPRECT rect) {
    if (!rect || !InfoOf(dlg))
        return FALSE;
    SIZE b = DialogBaseUnitsOf(dlg);
    rect->left = DuX(rect->left, b);
    rect->right = DuX(rect->right, b);
    rect->top = DuY(rect->top, b);
    rect->bottom = DuY(rect->bottom, b);
    return TRUE;
}

LONG GetDialogBaseUnits() {
    SIZE b = BaseUnits(nullptr);
    return MAKELONG(b.cx, b.cy);
}

BOOL SetDlgItemText(HWND dlg, int id, LPCSTR text) {
    HWND c = GetDlgItem(dlg, id);
    return c ? SetWindowText(c, text) : FALSE;
}

UINT GetDlgItemText(HWND dlg, int id, LPSTR buffer, int size) {
    HWND c = GetDlgItem(dlg, id);
    if (!c) {
        if (buffer && size > 0)
            buffer[0] = 0;
        return 0;
    }
    return static_cast<UINT>(GetWindowText(c, buffer, size));
}

BOOL SetDlgItemInt(HWND dlg, int id, UINT value, BOOL isSigned) {
    // The same bits read two ways: 0xFFFFFFFF is written as -1 when signed and as 4294967295
    // otherwise.
    std::string s = isSigned ? std::to_string(static_cast<int>(value)) : std::to_string(value);
    return SetDlgItemText(dlg, id, s.c_str());
}

// Leading and trailing blanks are allowed; anything else makes the value untranslated, as does overflow.
UINT GetDlgItemInt(HWND dlg, int id, BOOL* translated, BOOL isSigned) {
    if (translated)
        *translated = FALSE;
    char buf[64];
    // An empty control also yields length 0, so a missing one is told apart by its handle. Empty
    // text is turned down by the digit test further on.
    if (!GetDlgItemText(dlg, id, buf, sizeof buf) && !GetDlgItem(dlg, id))
        return 0;
    const char* p = buf;
    while (*p == ' ' || *p == '\t')
        ++p;
    bool negative = false;
    if (isSigned && *p == '-') {
        negative = true;
        ++p;
    } else if (*p == '+') {
        ++p;
    }
    if (*p < '0' || *p > '9')
        return 0;
    unsigned long long v = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        v = v * 10 + static_cast<unsigned>(*p - '0');
        // Checked after each digit, so v cannot wrap around 64 bits however many digits follow.
        if (v > 0xFFFFFFFFull)
            return 0;
    }
    while (*p == ' ' || *p == '\t')
        ++p;
    if (*p)
        return 0;
    // The negative range reaches one further: -2147483648 passes, 2147483648 does not.
    if (isSigned && (negative ? v > 0x80000000ull : v > 0x7FFFFFFFull))
        return 0;
    if (translated)
        *translated = TRUE;
    return negative ? static_cast<UINT>(-static_cast<long long>(v)) : static_cast<UINT>(v);
}

LRESULT SendDlgItemMessage(HWND dlg, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
    HWND c = GetDlgItem(dlg, id);
    return c ? SendMessage(c, msg, wParam, lParam) : 0;
}

BOOL CheckDlgButton(HWND dlg, int id, UINT check) {
    HWND c = GetDlgItem(dlg, id);
    if (!c)
        return FALSE;
    SendMessage(c, BM_SETCHECK, check, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dlg, int id) {
    HWND c = GetDlgItem(dlg, id);
    return c ? static_cast<UINT>(SendMessage(c, BM_GETCHECK, 0, 0)) : 0;
}

BOOL CheckRadioButton(HWND dlg, int first, int last, int check) {
    bool any = false;
    // Ids in the range without a control are passed over. A check value outside the range clears
    // the whole group.
    for (int id = first; id <= last; ++id)
        if (HWND c = GetDlgItem(dlg, id)) {
            SendMessage(c, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
            any = true;
        }
    return any ? TRUE : FALSE;
}
