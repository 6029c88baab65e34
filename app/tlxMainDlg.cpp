// The main window: initialisation, the three module pages, its own commands, the menu's state
// requests and the module titles.
#include "app/tlxMainDlg.h"

#include "foundation/wnd/ShellHelpers.h"
#include "app/dlgLog.h"
#include "app/tlxApp.h"
#include "app/tlxOptions.h"
#include "convert/OutputFormats.h"
#include "convert/iConvertModule.h"
#include "foundation/DebugTrace.h"
#include "foundation/Settings.h"
#include "foundation/wnd/FileDialogs.h"
#include "resources/resource.h"
#include "skin/iSkinManager.h"
#include "skin/tlxSkinElement.h"
#include "skin/tlxSkinManager.h"

#include "platform/user/Accelerators.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

namespace {

// Set by CreateMainDlg and cleared by the destructor of the same object, so GetMainDlg gives null
// before the window object is made and after it is gone.
tlxMainDlg* g_mainDlg = nullptr;

constexpr COLORREF kListBack = RGB(51, 51, 51);
constexpr COLORREF kListText = RGB(230, 230, 230);

struct Zone {
    int zone, command, repeat;
};

// A null element is accepted and adds nothing, so callers can pass the result of BindElement
// straight in.
void AddZones(iZoneWnd* element, std::initializer_list<Zone> zones, int kind = ZONE_BUTTON) {
    if (!element)
        return;
    for (const Zone& z : zones)
        element->AddItem(z.zone, z.command, kind, 0, z.repeat);
}

// A state request for one menu item, answered on the menu by its position.
class MenuItemUI : public CCmdUI {
public:
    // The item is addressed by position because an item that opens a submenu has no command id to
    // address it by.
    MenuItemUI(HMENU menu, UINT position) : m_menu(menu) { m_nIndex = position; }
    void Enable(BOOL on) override {
        EnableMenuItem(m_menu, m_nIndex, MF_BYPOSITION | (on ? MF_ENABLED : MF_GRAYED));
        // This override replaces the base version, so it has to set the flag itself; Answered
        // reads it to tell whether a handler decided the item's state.
        m_bEnableChanged = TRUE;
    }
    void SetCheck(int check) override {
        if (m_pSubMenu)
            return; // a submenu's item is asked for its first command's state; the tick belongs to that command
        CheckMenuItem(m_menu, m_nIndex, MF_BYPOSITION | (check ? MF_CHECKED : MF_UNCHECKED));
    }
    void SetText(LPCSTR text) override {
        if (m_pSubMenu)
            return;
        ModifyMenu(m_menu, m_nIndex, MF_BYPOSITION | MF_STRING, m_nID, text);
    }
    bool Answered() const { return m_bEnableChanged != FALSE; }

private:
    HMENU m_menu;
};

// Indexed by module number: 0 conversion, 1 player, 2 cutter. OnCmdMsg and OnMode do the reverse
// by subtracting ID_MODE_CONVERT, so the three ids must stay consecutive and in this order.
const UINT kPageCommands[3] = {ID_MODE_CONVERT, ID_MODE_PLAYER, ID_MODE_CUTTER};

} // namespace

tlxMainDlg* CreateMainDlg() {
    // With the nothrow form a failed allocation gives null instead of an exception, so the caller
    // has to test the result.
    g_mainDlg = new (std::nothrow) tlxMainDlg;
    return g_mainDlg;
}

iMainDlg* GetMainDlg() {
    return g_mainDlg;
}

// The first successful call fixes the font for the run: later calls return the same handle and
// ignore face and height. The handle is shared by the lists, so no caller may delete it.
HFONT ListFont(const char* face, int height) {
    static HFONT font = nullptr;
    if (!font) {
        LOGFONT lf{};
        lf.lfHeight = height;
        lf.lfWeight = 500;
        lf.lfCharSet = ANSI_CHARSET;
        lf.lfQuality = 6;
        lf.lfPitchAndFamily = FF_SWISS;
        std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", face);
        font = CreateFontIndirect(&lf);
    }
    return font;
}

tlxMainDlg::tlxMainDlg() : CDialog(IDD_MAIN), m_lists(17) {}

// The window is destroyed here, while the object is still a tlxMainDlg, so its own WindowProc sees
// the last messages. The image list and the font go after the windows that may use them.
tlxMainDlg::~tlxMainDlg() {
    if (g_mainDlg == this)
        g_mainDlg = nullptr;
    delete m_pLog;
    for (auto* p = m_lists.GetHead(); p; p = p->pNext)
        if (p->value.m_hWnd)
            p->value.DestroyWindow();
    if (m_hWnd)
        DestroyWindow();
    if (m_rowImages)
        ImageList_Destroy(m_rowImages);
    if (m_skinFont)
        DeleteObject(m_skinFont);
}

// The object deletes itself, so it must have been made with new and the caller's pointer is dead
// afterwards. The tray icon is freed here and not in the destructor.
void tlxMainDlg::Release() {
    delete m_pTrayIcon;
    m_pTrayIcon = nullptr;
    delete this;
}

// Fills in a description only and makes no GDI object, so the caller has nothing to free. Face and
// height are the ones OnInitDialog takes from the skin, so it has to run after that.
LOGFONT tlxMainDlg::PanelFont(int weight) const {
    LOGFONT lf{};
    lf.lfHeight = m_fontHeight;
    lf.lfWeight = weight;
    lf.lfCharSet = ANSI_CHARSET;
    lf.lfQuality = 6;
    lf.lfPitchAndFamily = FF_SWISS;
    std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", static_cast<const char*>(m_fontFace));
    return lf;
}

// The order matters: the skin's font and colours are read first because the pages use them while
// they are made, the stored module's page is made next, and only then is the module switched to,
// which shows the page.
BOOL tlxMainDlg::OnInitDialog() {
    tlxApp* app = TheApp();
    iSkinManager* skin = app ? app->SkinManager() : nullptr;
    if (!m_pTrayIcon)
        m_pTrayIcon = CreateMainTrayIcon();
    CDialog::OnInitDialog();

    RECT window{}, client{};
    GetWindowRect(&window);
    GetClientRect(&client);
    // The constants give the client area, so the frame's share is added. With a window 400 wide
    // and a client area of 384, the difference of 16 is added to kClientWidth.
    const int width = kClientWidth + (window.right - window.left) - (client.right - client.left);
    const int height = kClientHeight + (window.bottom - window.top) - (client.bottom - client.top);
    SetWindowPos(nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    CenterWindow();

    if (skin) {
        skin->BindWindow(this, 0);
        skin->GetDefaultFont(&m_fontFace, &m_fontHeight);
        skin->GetDefaultTextColors(&m_textColor, &m_disabledTextColor);
    }

    CWnd* tabs = GetDlgItem(1202);
    // Under the second branding the tab strip is hidden and gets no zones, even when a skin is
    // loaded.
    if (app && (app->BrandingFlags() & tlxApp::kSecondBranding)) {
        if (tabs)
            tabs->ShowWindow(SW_HIDE);
    } else if (skin && tabs) {
        skin->PlaceControl(this, 1202);
        AddZones(skin->BindElement(tabs->m_hWnd, "tabs"), {{127, 32830, 0}, {195, 32831, 0}, {255, 32829, 0}});
    }

    if (skin)
        skin->PlaceControl(this, 1282);
    // The page holder gets its hosts and the control that marks the pages' place before the first
    // page is created through it.
    m_pages.SetHosts(this, this, GetDlgItem(1282));

    // The stored module's page now; the others once the window is on the screen, or when first asked for.
    int module = GetOptions().m_UIMode;
    if (module < 0 || module > 2)
        module = 0; // a stored module outside the three shows the conversion page
    CreateModulePage(module);
    SetFonts();

    if (app && app->Player()) {
        static const int kControls[11] = {435, 32813, 430, 2275, 2276, 1024, 1051, 1060, 1084, 2272, 2273};
        app->Player()->SetControls(kControls);
        // From here on the player's notifications reach OnPlayerNotify, which refreshes the
        // position panel.
        app->Player()->SetNotify(this, true);
    }

    // SwitchModule sends the page command back to this window, where OnCmdMsg shows the page and
    // OnMode calls ShowModule. Without an application object the same command is sent directly, so
    // both ways end in the same handlers.
    if (app)
        app->SwitchModule(module);
    else
        SendMessage(WM_COMMAND, kPageCommands[module], 0);
    // "Always On Top" as the user left it.
    if (ReadSettingInt(ProductKey, kAlwaysOnTopSetting, 0))
        ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return TRUE;
}

// Reaches only the lists that exist at the time of the call; CreateModulePage gives the lists of
// later pages their font itself.
void tlxMainDlg::SetFonts() {
    HFONT list = ListFont(m_fontFace, m_fontHeight);
    for (auto* p = m_lists.GetHead(); p; p = p->pNext)
        if (p->value.m_hWnd)
            p->value.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(list), TRUE);
    tlxApp* app = TheApp();
    if (app && app->SkinManager()) {
        LOGFONT lf = PanelFont(500);
        // Made once and kept for the destructor to delete. The skin manager is given the
        // description, not this handle.
        if (!m_skinFont)
            m_skinFont = CreateFontIndirect(&lf);
        app->SkinManager()->SetFont(&lf);
    }
}

void tlxMainDlg::CreateModulePage(int module) {
    if (module < 0 || module > 2 || m_pageMade[module])
        return;
    // Set before the page is made, so a command arriving during its making cannot start a second
    // one. A page whose creation fails is not tried again either.
    m_pageMade[module] = true;
    // Lists at this index or later belong to the new page, which relies on the map keeping entries
    // in the order they were added. If the conversion page has added one list, the player page
    // starts from 1 and only index 1 is styled.
    const int listsBefore = m_lists.GetCount();
    // A page's making gives its first control the keyboard, as any dialog's does: the keys stay where the
    // user has them, off a page not shown yet.
    HWND focus = ::GetFocus();
    if (module == 0)
        CreateConvertPage();
    else if (module == 1)
        CreatePlayerPage();
    else
        CreateCutterPage();
    if (::GetFocus() != focus)
        ::SetFocus(focus);
    // Its lists take the window's list font and look (a page is made hidden: the page command shows it).
    HFONT font = ListFont(m_fontFace, m_fontHeight);
    int index = 0;
    for (auto* p = m_lists.GetHead(); p; p = p->pNext, ++index)
        if (index >= listsBefore && p->value.m_hWnd) {
            p->value.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
            ApplyListLook(p->value);
        }
}

// Pages already made are skipped by CreateModulePage, so this can be called more than once and
// after a page was asked for early.
void tlxMainDlg::CreateRemainingPages() {
    if (!m_hWnd)
        return; // before the window: its start makes the page shown first
    for (int module = 0; module < 3; ++module)
        CreateModulePage(module);
}

void tlxMainDlg::ApplyListLook(xDataList& list) {
    // The mask covers every extended style bit, so styles not named here are switched off, not
    // left as they were.
    list.SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, ~DWORD(0), LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP);
    list.SendMessage(LVM_SETBKCOLOR, 0, kListBack);
    list.SendMessage(LVM_SETTEXTBKCOLOR, 0, kListBack);
    list.SendMessage(LVM_SETTEXTCOLOR, 0, kListText);
    tlxApp* app = TheApp();
    // The skin comes last so that its colours can replace the fixed ones set above.
    if (app && app->SkinManager())
        app->SkinManager()->ApplyListColors(&list);
}

// The page object is returned even when its window could not be created, so callers test m_hWnd
// before they touch controls. The owner may be null, as it is when there is no conversion module.
xCmdDialog* tlxMainDlg::CreatePage(UINT templateId, UINT command, CCmdTarget* owner) {
    xCmdDialog* page = m_pages.CreatePage(templateId, command);
    page->SetOwner(owner);
    tlxApp* app = TheApp();
    if (page->m_hWnd && app && app->SkinManager())
        app->SkinManager()->BindWindow(page, 0);
    return page;
}

// Looking the id up adds an entry when there is none, and the reference stays without a window
// when the control is missing, so callers test m_hWnd. The display lists are attached to the
// entry's address, so it must not be moved or removed while they use it.
xDataList& tlxMainDlg::BindList(xCmdDialog* page, UINT id) {
    xDataList& list = m_lists[id];
    if (page->m_hWnd && ::GetDlgItem(page->m_hWnd, static_cast<int>(id)))
        list.SubclassDlgItem(id, page);
    return list;
}

// A failed page window does not end this method early: each part tests for it, and the module is
// still told its owner window at the end, which is then null.
void tlxMainDlg::CreateConvertPage() {
    tlxApp* app = TheApp();
    iConvertModule* module = app ? app->ConvertModule() : nullptr;
    xCmdDialog* page = CreatePage(IDD_PAGE_CONVERT, ID_MODE_CONVERT, module ? module->GetCmdTarget() : nullptr);
    iSkinManager* skin = app ? app->SkinManager() : nullptr;
    const LOGFONT bold = PanelFont(800);
    if (skin && page->m_hWnd) {
        for (int id : {1249, 1201, 1284, 1286})
            skin->PlaceControl(page, id);
        if (CWnd* c = page->GetDlgItem(1201)) {
            iZoneWnd* control = skin->BindElement(c->m_hWnd, "convert_control");
            AddZones(control, {{36, 32800, 0}, {225, 32801, 0}, {160, 32802, 0}, {255, 2258, 0}});
            // The status line: what the page does, idle or converting.
            if (control) {
                tlxZoneItem status;
                status.zone = 200;
                status.command = 2311;
                status.kind = ZONE_TEXT;
                status.textColor = m_textColor;
                // Both colours are the same, so the status text does not dim when its command is
                // disabled.
                status.disabledTextColor = m_textColor;
                status.textFormat = DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS;
                control->AddItemEx(&status);
            }
        }
        if (CWnd* c = page->GetDlgItem(1284)) {
            iZoneWnd* progress = skin->BindElement(c->m_hWnd, "convert_progress");
            if (progress) {
                progress->SetFont(&bold, RGB(204, 204, 204), RGB(170, 170, 170));
                for (const auto& t :
                     {std::pair{214, 2300}, {196, 1277}, {196, 1277}, {164, 1278}, {236, 1279}, {212, 1280}}) {
                    tlxZoneItem item;
                    item.zone = t.first;
                    item.command = t.second;
                    item.kind = ZONE_TEXT;
                    item.textColor = m_textColor;
                    item.disabledTextColor = m_disabledTextColor;
                    item.textFormat = 0x8025;
                    progress->AddItemEx(&item);
                }
                AddZones(progress, {{247, 1172, 0}, {124, 1173, 0}}, ZONE_PROGRESS);
            }
        }
        if (CWnd* c = page->GetDlgItem(1286)) {
            iZoneWnd* panel = skin->BindElement(c->m_hWnd, "convert_panel");
            if (panel)
                panel->SetFont(&bold, RGB(204, 204, 204), RGB(170, 170, 170));
            AddZones(panel, {{95, ID_CONVERT_ADD_FILE, 0}, {116, ID_CONVERT_ADD_DVD, 0}, {100, ID_CONVERT_ADD_DV, 0}});
            if (panel)
                for (const OutputFormat& format : OutputFormats())
                    if (format.skinZone != 0)
                        panel->AddItem(format.skinZone, format.command, ZONE_BUTTON, 0, 0);
            AddZones(panel, {{50, ID_CONVERT_ACTION_STREAMS, 0},
                             {225, 1511, 0},
                             {160, ID_CONVERT_OPTIONS, 0},
                             {175, ID_CONVERT_ACTION_MOVIE, 0},
                             {206, ID_CONVERT_ACTION_IMAGE, 0},
                             {225, ID_CONVERT_ACTION_BURN, 0},
                             {91, ID_CONVERT_DESTINATION, 0},
                             {92, ID_TITLE_MENU, 0},
                             {86, IDC_CONVERT_BITRATE_RESET, 0}});
            AddZones(panel, {{165, IDC_CONVERT_BITRATE, 0}}, ZONE_SLIDER);
        }
    }
    // Bound outside the skin block, so the list works without a skin as well.
    xDataList& list = BindList(page, 1249);
    if (list.m_hWnd) {
        list.AddColumn(2312, 120, LVCFMT_LEFT, 0);
        list.AddColumn(2319, 100, LVCFMT_LEFT, 1);
        list.AddColumn(2320, 50, LVCFMT_LEFT, 2);
        list.AddColumn(2317, 70, LVCFMT_CENTER, 3);
        list.AddColumn(2313, 100, LVCFMT_LEFT, 4);
        list.FillWidth();
        SetListViewStyle(list, true);
        if (module)
            module->GetDisplayItems()->Attach(&list, true);
        CString filter;
        filter.LoadString(IDS_VIDEO_FILES_FILTER);
        // Files dropped on the list go to the application's OnDrop; the filter text names the
        // video files.
        if (app)
            RegisterDropTarget(list.m_hWnd, app, filter);
        // The image list holds no picture. In report view a row is at least as tall as the small
        // image list, so its height of 42 pixels is what sets the row height.
        m_rowImages = ImageList_Create(16, 42, ILC_COLOR32, 0, 1);
        list.SetImageList(m_rowImages, LVSIL_NORMAL);
        list.SetImageList(m_rowImages, LVSIL_SMALL);
        // Comes after the columns are added and FillWidth has run, so that widths remembered from
        // an earlier run replace the computed ones.
        GetLayoutMemory().RestoreColumns("ConvertList", list.m_hWnd);
    }
    // The ids form a list that ends at 0, so a control added to the group goes before the 0.
    if (page->m_hWnd)
        page->AddControlGroup("progress", 1201, 1284, 0);
    if (module)
        module->SetOwnerWindow(page->m_hWnd);
}

// The player panel's items: the position and duration texts and their captions.
static void AddPlayerPanelItems(iZoneWnd* panel, COLORREF text, COLORREF disabled, COLORREF captionText,
                                COLORREF captionDisabled) {
    if (!panel)
        return;
    // For a caption the command number is also the id of its string resource: item 8011 shows
    // string 8011. The other two items start without text.
    const struct {
        int zone, command;
        bool caption;
    } items[] = {{212, 1051, false}, {169, 1060, false}, {242, 8011, true}, {115, 8010, true}};
    for (const auto& x : items) {
        tlxZoneItem item;
        item.zone = x.zone;
        item.command = x.command;
        item.kind = ZONE_TEXT;
        item.textColor = x.caption ? captionText : text;
        item.disabledTextColor = x.caption ? captionDisabled : disabled;
        item.textFormat = x.caption ? 0x26 : 0x25;
        if (x.caption)
            item.text.LoadString(static_cast<UINT>(x.command));
        panel->AddItemEx(&item);
    }
}

// Where a control's neighbour lies.
enum class Beside { Below, Right };

// The video control keeps its template size, which follows the dialog font's metrics, while the skin
// places its neighbours in pixels: the panel below it and the list to its right. The control ends a
// small gap before such a neighbour where the two overlap, so the neighbour is neither covered nor
// hidden from the mouse.
static void FitClearOf(HWND page, int controlId, int neighbourId, Beside where) {
    HWND control = ::GetDlgItem(page, controlId), neighbour = ::GetDlgItem(page, neighbourId);
    if (!control || !neighbour)
        return;
    // Both rectangles are converted from screen to page coordinates, because MoveWindow places a
    // child relative to its parent's client area.
    RECT c{}, n{};
    ::GetWindowRect(control, &c);
    ::GetWindowRect(neighbour, &n);
    ::MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&c), 2);
    ::MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&n), 2);
    constexpr LONG kGap = 4;
    if (where == Beside::Below) {
        // Only a control that shares some horizontal stretch with the neighbour is shortened. With
        // the neighbour's top at 300 the end is 296, so a control from 20 to 310 becomes 276 high.
        // If the end is not below the control's top, the control is left alone, since its height
        // would be zero or negative.
        const LONG end = n.top - kGap;
        if (c.left < n.right && n.left < c.right && c.bottom > end && end > c.top)
            ::MoveWindow(control, c.left, c.top, c.right - c.left, end - c.top, TRUE);
    } else {
        // The same rule turned sideways: with the list starting at 500 the end is 496, so a
        // control from 10 to 520 becomes 486 wide.
        const LONG end = n.left - kGap;
        if (c.top < n.bottom && n.top < c.bottom && c.right > end && end > c.left)
            ::MoveWindow(control, c.left, c.top, end - c.left, c.bottom - c.top, TRUE);
    }
}

// The cutter's full strip. The third number is passed on as the item's repeat value, which is 0
// for all but commands 2276 and 2275.
static const std::initializer_list<Zone> kPlayerButtons = {
    {110, 435, 0},   {129, 430, 0}, {119, 32813, 0}, {44, 2271, 0}, {53, 2276, 200},
    {62, 2275, 200}, {72, 2270, 0}, {81, 416, 0},    {90, 417, 0},  {100, 418, 0}};
// The transport buttons alone, for the player page; the marking buttons (zones 81, 90, 100) are the
// cutter's.
static const std::initializer_list<Zone> kTransportButtons = {
    {110, 435, 0}, {129, 430, 0}, {119, 32813, 0}, {44, 2271, 0}, {53, 2276, 200}, {62, 2275, 200}, {72, 2270, 0}};
constexpr int kFirstMarkingZone = 81;

// The button strip's window region ends before the cutter's marking buttons, so the player page
// neither shows them nor takes clicks there (the strip keeps the picture's size, so it is not squeezed).
void CutOffMarkingButtons(iSkinManager* skin, CWnd* strip) {
    // Gives null for a missing skin or another kind of manager; the strip then keeps its full
    // width.
    auto* manager = dynamic_cast<tlxSkinManager*>(skin);
    // The set the strip was bound to, already read; its zones are only looked at.
    const tlxSkinElement* element = manager ? manager->NamedElement("btn_player") : nullptr;
    tlxSkinZone marking;
    if (!element || !strip || !element->HasZoneMap() || !element->FindZone(kFirstMarkingZone, marking))
        return;
    RECT r{};
    strip->GetClientRect(&r);
    // Everything from the first marking zone to the right edge is cut off: with that zone starting
    // at 240 in a strip 300 wide, 240 pixels remain. A zone that is empty or outside the strip
    // changes nothing. The system owns the region once it is set, so it is not deleted here.
    if (marking.right > marking.left && marking.left > 0 && marking.left < r.right)
        ::SetWindowRgn(strip->m_hWnd, ::CreateRectRgn(0, 0, marking.left, r.bottom), TRUE);
}

// The player is attached to this page's video control as soon as the page exists; ShowModule
// attaches it again at every switch, because the cutter page uses the same player.
void tlxMainDlg::CreatePlayerPage() {
    tlxApp* app = TheApp();
    xCmdDialog* page = CreatePage(IDD_PAGE_PLAYER, ID_MODE_PLAYER, app);
    if (!page->m_hWnd)
        return;
    if (app && app->Player())
        app->Player()->Attach(page->m_hWnd, ::GetDlgItem(page->m_hWnd, 1204));
    iSkinManager* skin = app ? app->SkinManager() : nullptr;
    if (skin) {
        for (int id : {1210, 1201, 1292, 1382, 1024, 1206})
            skin->PlaceControl(page, id);
        // Has to follow the placing of the controls, since the fitting measures where the skin has
        // put the neighbours.
        FitClearOf(page->m_hWnd, IDC_PLAYER_VIDEO, IDC_PLAYER_PANEL, Beside::Below);
        FitClearOf(page->m_hWnd, IDC_PLAYER_VIDEO, 1206, Beside::Right);
        if (CWnd* c = page->GetDlgItem(1210)) {
            AddZones(skin->BindElement(c->m_hWnd, "btn_player"), kTransportButtons);
            // Has to follow the binding, because the zone positions are read from the element set
            // that binding has loaded.
            CutOffMarkingButtons(skin, c);
        }
        if (CWnd* c = page->GetDlgItem(1201))
            AddZones(skin->BindElement(c->m_hWnd, "audio_control"), {{66, 2271, 500},
                                                                     {127, 2270, 500},
                                                                     {96, 2273, 300},
                                                                     {255, 1084, 0},
                                                                     {37, 2272, 300},
                                                                     {36, 32829, 0},
                                                                     {225, 32830, 0},
                                                                     {160, 32831, 0}});
        if (CWnd* c = page->GetDlgItem(1292))
            AddZones(skin->BindElement(c->m_hWnd, "tracks_buttons"),
                     {{96, 2253, 0}, {128, 1081, 0}, {164, 2271, 0}, {192, 2270, 0}});
    }
    RECT client{};
    if (HWND playlist = ::GetDlgItem(page->m_hWnd, 1206)) {
        ::GetClientRect(playlist, &client);
        // Kept in a member because the cutter page falls back on it when its own list control is
        // missing.
        m_nameColumnWidth = client.right - client.left - 16;
    }
    xDataList& list = BindList(page, 1206);
    if (list.m_hWnd) {
        list.AddColumn(2259, m_nameColumnWidth, LVCFMT_LEFT, 0);
        list.UseSystemImageLists();
        GetLayoutMemory().RestoreColumns("Playlist", list.m_hWnd);
        if (app) {
            // The member is used directly and not through Playlist(), which would first read a
            // stored list that is still waiting.
            app->m_Playlist.Attach(&list, true);
            CString filter;
            filter.LoadString(IDS_VIDEO_FILES_FILTER);
            RegisterDropTarget(list.m_hWnd, app, filter);
        }
    }
    BindPlayerPanel(page, RGB(218, 94, 94), RGB(94, 94, 218));
}

// Serves the player and the cutter page, whose panels share one control id; only the caption
// colours differ between the two calls.
void tlxMainDlg::BindPlayerPanel(xCmdDialog* page, COLORREF captionText, COLORREF captionDisabled) {
    CWnd* panel = page->GetDlgItem(1382);
    if (!panel)
        return;
    // Keeps the panel from painting over sibling controls that lie above it.
    panel->ModifyStyle(0, WS_CLIPSIBLINGS);
    tlxApp* app = TheApp();
    if (iSkinManager* skin = app ? app->SkinManager() : nullptr) {
        iZoneWnd* items = skin->BindElement(panel->m_hWnd, "player_panel");
        const LOGFONT bold = PanelFont(800);
        if (items)
            items->SetFont(&bold, RGB(204, 204, 204), RGB(170, 170, 170));
        AddPlayerPanelItems(items, m_textColor, m_disabledTextColor, captionText, captionDisabled);
    }
    // OnPlayerNotify refreshes the panel by this group name, so the two texts must stay the same.
    // The group is registered even without a skin.
    page->AddControlGroup("player_panel", 1382, 0);
}

// Its controls are placed, fitted and bound in the same order as on the player page, but the
// button strip stays whole, as the marking buttons are used here.
void tlxMainDlg::CreateCutterPage() {
    tlxApp* app = TheApp();
    xCmdDialog* page = CreatePage(IDD_PAGE_CUTTER, ID_MODE_CUTTER, app);
    if (!page->m_hWnd)
        return;
    iSkinManager* skin = app ? app->SkinManager() : nullptr;
    if (skin) {
        for (int id : {1210, 1201, 1382, 1024, 1208})
            skin->PlaceControl(page, id);
        FitClearOf(page->m_hWnd, IDC_CUTTER_VIDEO, IDC_PLAYER_PANEL, Beside::Below);
        FitClearOf(page->m_hWnd, IDC_CUTTER_VIDEO, 1208, Beside::Right);
        if (CWnd* c = page->GetDlgItem(1210))
            AddZones(skin->BindElement(c->m_hWnd, "btn_player"), kPlayerButtons);
        if (CWnd* c = page->GetDlgItem(1201))
            AddZones(skin->BindElement(c->m_hWnd, "cutter_control"),
                     {{37, 3095, 0}, {96, 3094, 0}, {255, 3107, 0}, {36, 32829, 0}, {225, 32830, 0}, {160, 32831, 0}});
    }
    // The clips: name and number, then the marked in and out points.
    constexpr int kTimeColumnWidth = 64;
    int nameWidth = m_nameColumnWidth;
    if (HWND clips = ::GetDlgItem(page->m_hWnd, 1208)) {
        RECT client{};
        ::GetClientRect(clips, &client);
        // The name column gets what the two time columns and 16 pixels leave: a client width of
        // 300 gives 300 - 16 - 128 = 156. A width of 180 would give 36, so the column is held at
        // 64.
        nameWidth = std::max<int>(kTimeColumnWidth, client.right - client.left - 16 - 2 * kTimeColumnWidth);
    }
    xDataList& list = BindList(page, 1208);
    if (list.m_hWnd) {
        list.AddColumn(3151, nameWidth, LVCFMT_LEFT, 0);
        list.AddColumn(ID_TIMELINE_START_TIME, kTimeColumnWidth, LVCFMT_LEFT, 1);
        list.AddColumn(ID_TIMELINE_STOP_TIME, kTimeColumnWidth, LVCFMT_LEFT, 2);
        list.FillWidth(0);
        GetLayoutMemory().RestoreColumns("TimelineList", list.m_hWnd);
        // The clips come from the edit module's own display list; without that module the list
        // stays empty but keeps its columns.
        if (app && app->EditModule())
            app->EditModule()->GetDisplayItems()->Attach(&list, true);
    }
    BindPlayerPanel(page, m_textColor, m_disabledTextColor);
}

// The number is stored before it is checked, so a module outside 0 to 2 is remembered while title
// and player stay as they are; OnPlayerNotify then ignores position changes.
void tlxMainDlg::ShowModule(int module) {
    m_nCurrentModule = module;
    if (module < 0 || module > 2)
        return;
    SetWindowText(kMainTitles[module]);
    tlxApp* app = TheApp();
    iMediaPlayer* player = app ? app->Player() : nullptr;
    // The conversion page has no video control, so the player stays attached to the page it was
    // on.
    if (!player || module == 0)
        return;
    // One player serves two pages, so each switch moves it to the page now shown. The page must
    // exist by then, which OnCmdMsg ensures before the command reaches this method.
    xCmdDialog* page = m_pages.FindPage(kPageCommands[module]);
    CWnd* video = m_pages.FindControl(module == 1 ? 1204 : 1283);
    if (page && page->m_hWnd)
        player->Attach(page->m_hWnd, video ? video->m_hWnd : nullptr);
}

// Only position changes matter here, and only on the two modules that have a player panel.
void tlxMainDlg::OnPlayerNotify(int code) {
    if (code != iMediaPlayer::NotifyPosition || (m_nCurrentModule != 1 && m_nCurrentModule != 2))
        return;
    if (xCmdDialog* page = m_pages.FindPage(kPageCommands[m_nCurrentModule]); page && page->m_hWnd)
        page->UpdateGroup("player_panel", nullptr, FALSE);
}

void tlxMainDlg::ShowLogWindow() {
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);
    (void)screenWidth;
    RECT r{};
    GetWindowRect(&r);
    // The main window moves to the top edge of the screen to leave room for the log below it, and
    // is measured again because the log is placed by its new bottom edge.
    SetWindowPos(nullptr, r.left, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    GetWindowRect(&r);
    // Has to be noted before Open, which can give the log its window.
    const bool first = !m_pLog || !m_pLog->m_hWnd;
    if (!m_pLog)
        m_pLog = new dlgLog(this);
    if (!m_pLog->Open())
        return;
    // Only a newly made window is placed, so opening the log again leaves it where the user moved
    // it.
    if (first) {
        // The log fills the space below when that is more than 100 pixels: on a screen 1080 high
        // with the main window ending at 700 it gets 380. Ending at 1000 leaves only 80, so it
        // gets 200.
        const int height = screenHeight - r.bottom > 100 ? screenHeight - r.bottom : 200;
        m_pLog->SetWindowPos(nullptr, r.left, r.bottom, r.right - r.left, height, SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void tlxMainDlg::MinimizeToTray() {
    ShowWindow(SW_MINIMIZE);
    // Without a desktop that shows the icon, hiding would leave nothing to bring the window back.
    if (m_pTrayIcon && m_pTrayIcon->IsActive() && m_pTrayIcon->IsOnDesktop())
        ShowWindow(SW_HIDE);
}

// A command passes the pages first, then this window's own map, then the dialog routing that leads
// to the application. Clicking the log command, for example, opens the log in the second step and
// still travels on, because that step's result is not used.
BOOL tlxMainDlg::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    // Only a real command makes a page; state requests from the menu carry another code, so
    // opening a menu creates nothing.
    if (nCode == CN_COMMAND && nID >= ID_MODE_CONVERT && nID <= ID_MODE_CUTTER)
        CreateModulePage(static_cast<int>(nID - ID_MODE_CONVERT)); // a page asked for before the start made it
    m_pages.ShowCommand(nID, nCode, pExtra, pHandlerInfo);
    // The window's own ids act first and every command then goes on to the application; Enter,
    // Escape and the exit command reach this window's map through the dialog's routing instead.
    if (nID != IDOK && nID != IDCANCEL && nID != ID_APP_EXIT)
        CCmdTarget::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    return RouteDialogCommand(this, TheApp(), nID, nCode, pExtra, pHandlerInfo);
}

// clang-format off
BEGIN_MESSAGE_MAP(tlxMainDlg, CDialog)
ON_UPDATE_COMMAND_UI(IDOK, OnUpdateOwnCommand)
ON_UPDATE_COMMAND_UI(IDCANCEL, OnUpdateOwnCommand)
ON_COMMAND(ID_TRAY_RESTORE, OnTrayRestore)
ON_COMMAND(ID_SHOW_LOG, OnShowLog)
ON_UPDATE_COMMAND_UI(ID_SHOW_LOG, OnUpdateOwnCommand)
ON_COMMAND_RANGE(ID_MODE_CONVERT, ID_MODE_CUTTER, OnMode)
ON_UPDATE_COMMAND_UI_RANGE(ID_MODE_CONVERT, ID_MODE_CUTTER, OnUpdateOwnCommand)
ON_COMMAND(ID_MINIMIZE_TO_TRAY, OnMinimizeToTray)
ON_UPDATE_COMMAND_UI(ID_MINIMIZE_TO_TRAY, OnUpdateOwnCommand)
END_MESSAGE_MAP()
// clang-format on

// Enabled here; the application may still say more of the item (the pages' checks).
void tlxMainDlg::OnUpdateOwnCommand(CCmdUI* ui) {
    ui->Enable(TRUE);
    ui->ContinueRouting();
}

// Enter does not close the window.
void tlxMainDlg::OnOK() {
    DbgTrace(4, "ACTION %d", IDOK);
}

// Escape does not end the program; the close box and Quit do, once a running conversion was cancelled.
void tlxMainDlg::OnCancel() {
    DbgTrace(4, "ACTION %d", IDCANCEL);
    tlxApp* app = TheApp();
    // Only WM_CLOSE sets the flag, and it is tested first, so Escape never reaches the
    // conversion's Cancel. When Cancel returns false the window stays open; without a conversion
    // module it closes at once.
    if (!m_bClosing || (app && app->ConvertModule() && !app->ConvertModule()->Cancel()))
        return;
    CDialog::OnCancel();
}

void tlxMainDlg::OnTrayRestore() {
    DbgTrace(4, "ACTION %d", ID_TRAY_RESTORE);
    // Two calls undo the two steps of MinimizeToTray: the first makes the hidden window visible,
    // still minimised, and the second restores it.
    ShowWindow(SW_SHOW);
    ShowWindow(SW_SHOWNORMAL);
    SetForegroundWindow();
}

void tlxMainDlg::OnShowLog() {
    DbgTrace(4, "ACTION %d", ID_SHOW_LOG);
    ShowLogWindow();
}

void tlxMainDlg::OnMode(UINT id) {
    DbgTrace(4, "ACTION %d", int(id));
    ShowModule(static_cast<int>(id - ID_MODE_CONVERT));
}

void tlxMainDlg::OnMinimizeToTray() {
    DbgTrace(4, "ACTION %d", ID_MINIMIZE_TO_TRAY);
    MinimizeToTray();
}

bool tlxMainDlg::TranslateShortcut(MSG* pMsg) {
    // Loaded with the first message and kept; while loading fails it is tried again with each
    // message.
    if (!m_accelerators)
        m_accelerators = LoadAccelerators(AfxGetResourceHandle(), MAKEINTRESOURCE(IDR_MAINFRAME));
    // Limited to keys meant for this window or its children, so the shortcuts do not act on keys
    // typed in another top-level window.
    if (!m_accelerators || !m_hWnd || pMsg->message < WM_KEYFIRST || pMsg->message > WM_KEYLAST ||
        (pMsg->hwnd != m_hWnd && !::IsChild(m_hWnd, pMsg->hwnd)))
        return false;
    const bool modified = (GetKeyState(VK_CONTROL) | GetKeyState(VK_MENU)) & 0x8000;
    // Text fields report DLGC_HASSETSEL. A key without Ctrl or Alt is left to them, so Delete, for
    // example, edits the text even if it is also a shortcut. Shift does not count as a modifier
    // here.
    if (!modified && (::SendMessage(pMsg->hwnd, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL))
        return false;
    return TranslateAccelerator(m_hWnd, m_accelerators, pMsg) != 0;
}

BOOL tlxMainDlg::PreTranslateMessage(MSG* pMsg) {
    // Tried before the base class, whose dialog key handling could otherwise consume the key.
    if (TranslateShortcut(pMsg))
        return TRUE;
    return CDialog::PreTranslateMessage(pMsg);
}

// Frame windows get this treatment from MFC, but a dialog does not, so each item's state is asked
// for here just before the menu appears.
void tlxMainDlg::UpdateMenuPopup(HMENU popup) {
    for (int i = 0; i < GetMenuItemCount(popup); ++i) {
        UINT id = GetMenuItemID(popup, i);
        HMENU sub = GetSubMenu(popup, i);
        // A submenu has no command of its own, so its first item's id stands for it.
        if (sub)
            id = GetMenuItemID(sub, 0);
        if (id == 0 || id == static_cast<UINT>(-1))
            continue; // separators
        MenuItemUI ui(popup, static_cast<UINT>(i));
        ui.m_nID = id;
        // This holds a menu handle, not an object, and serves only as a mark that the item opens a
        // submenu; it must not be dereferenced.
        ui.m_pSubMenu = sub ? reinterpret_cast<CMenu*>(sub) : nullptr;
        // The code -1 is MFC's request for a command's state, so the question travels the same
        // path as a click would.
        OnCmdMsg(id, -1, &ui, nullptr);
        // A command for which no handler called Enable is greyed, even if one set its check mark.
        // Ids from 0xF000 up are system commands and keep their state, as do submenus.
        if (!ui.Answered() && id < 0xF000 && !sub)
            ui.Enable(FALSE);
    }
}

LRESULT tlxMainDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITMENUPOPUP:
        // A non-zero high word means the window's system menu, which is left to Windows.
        if (!HIWORD(lParam))
            UpdateMenuPopup(reinterpret_cast<HMENU>(wParam));
        break;
    case WM_CLOSE:
        // The close box and Quit: Cancel at once, marked as a request to end the program.
        m_bClosing = true;
        // SendMessage returns only after OnCancel has run, so the flag is set for exactly that one
        // call. A close that was refused leaves nothing behind, and a later Escape is still
        // ignored.
        SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        m_bClosing = false;
        return 0;
    case WM_DESTROY:
        // The parent gets this message while its children still exist, so the column widths can be
        // read. Find does not add an entry when the conversion page was never made.
        if (xDataList* list = m_lists.Find(1249); list && list->m_hWnd)
            GetLayoutMemory().StoreColumns("ConvertList", list->m_hWnd);
        break;
    default:
        break;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}
