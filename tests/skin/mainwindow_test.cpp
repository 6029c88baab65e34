// The program's skin on a window laid out like the main window's conversion page: controls placed by
// skinpos.ini, bound to the element sets with the main window's zones, and rendered in both languages.
#include "ConversionPage.h"
#include "SkinTestSupport.h"
#include "platform/user/Render.h"
#include "skin/SkinMessages.h"
#include "skin/tlxSkinManager.h"
#include "skin/tlxSkinWindow.h"
#include "skin/tlxZoneWnd.h"

#include <gtest/gtest.h>

using namespace skintest;

namespace {

// Checks the current module's tab and format, fills the progress display.
class PageOwner : public CCmdTarget {
public:
    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO*) override {
        if (code != -1 || !extra)
            return FALSE;
        auto* ui = static_cast<CCmdUI*>(extra);
        switch (id) {
        case 32829:
        case 1902:
        case 1155:
            ui->SetCheck(1);
            break;
        case 1172:
            ::SendMessage(ui->m_pOther->m_hWnd, PBM_SETPOS, 64, 0);
            break;
        case 1173:
            ::SendMessage(ui->m_pOther->m_hWnd, PBM_SETPOS, 23, 0);
            break;
        case 1510:
            ::SendMessage(ui->m_pOther->m_hWnd, TBM_SETPOS, TRUE, 50);
            break;
        case 2300:
            ui->SetText("HOLIDAY_2026.MPG");
            break;
        case 1277:
            ui->SetText("00:03:12");
            break;
        case 1279:
            ui->SetText("00:01:48");
            break;
        case 1278:
            ui->SetText("00:07:40");
            break;
        case 1280:
            ui->SetText("00:22:05");
            break;
        case 1504:
            ui->Enable(FALSE);
            break;
        default:
            return FALSE;
        }
        return TRUE;
    }
};

RECT PlacedRect(HWND control) {
    RECT r;
    GetWindowRect(control, &r);
    MapWindowPoints(nullptr, GetParent(control), (POINT*)&r, 2);
    return r;
}

void RenderConversionPage(const char* skin, const char* png) {
    tlxSkinManager& m = TheSkinManager();
    ASSERT_TRUE(m.Init(SkinsFolder().c_str()));
    ASSERT_TRUE(m.LoadSkin(skin));
    RecordingParent main(0, 0, 778, 568);
    SkinSetMainWindow(main.hwnd);
    HWND tabs = main.Child("Button", 1202, 0, 0, 10, 10, BS_PUSHBUTTON);
    HWND holder = main.Child("Static", 1282, 0, 0, 10, 10);
    SkinBindWindow(main.hwnd, 0);
    CWnd* mainWnd = CWnd::FromHandle(main.hwnd);
    m.PlaceControl(mainWnd, 1202);
    iZoneWnd* tabItems = m.BindElement(tabs, "tabs");
    tabItems->AddItem(127, 32830, ZONE_BUTTON, 0, 0);
    tabItems->AddItem(195, 32831, ZONE_BUTTON, 0, 0);
    tabItems->AddItem(255, 32829, ZONE_BUTTON, 0, 0);
    m.PlaceControl(mainWnd, 1282);
    const RECT place = PlacedRect(holder);
    EXPECT_EQ(place.left, 1);
    EXPECT_EQ(place.top, 44);

    // The page: a child window over the placeholder, bound like the main window binds its pages.
    HWND page =
        CreateWindowEx(0, "TlxSkinTestParent", "", WS_CHILD | WS_VISIBLE, place.left, place.top,
                       place.right - place.left, place.bottom - place.top, main.hwnd, nullptr, nullptr, nullptr);
    HWND list = CreateWindowEx(0, "Static", "", WS_CHILD | WS_VISIBLE | SS_NOTIFY, 0, 0, 10, 10, page, (HMENU)1249,
                               nullptr, nullptr);
    HWND control =
        CreateWindowEx(0, "Button", "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, page, (HMENU)1201, nullptr, nullptr);
    HWND progress =
        CreateWindowEx(0, "Button", "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, page, (HMENU)1284, nullptr, nullptr);
    HWND panel =
        CreateWindowEx(0, "Button", "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, page, (HMENU)1286, nullptr, nullptr);
    CWnd* pageWnd = CWnd::FromHandle(page);
    for (int id : {1249, 1201, 1284, 1286})
        m.PlaceControl(pageWnd, id);
    SkinBindWindow(page, 0);
    iZoneWnd* c = m.BindElement(control, "convert_control");
    for (const auto& z : {std::pair{36, 32800}, {225, 32801}, {160, 32802}, {255, 2258}})
        c->AddItem(z.first, z.second, ZONE_BUTTON, 0, 0);
    BindConversionPanel(panel);
    BindConversionProgress(progress);

    const RECT panelRect = PlacedRect(panel);
    EXPECT_EQ(panelRect.left, 12);
    EXPECT_EQ(panelRect.top, 334);
    EXPECT_EQ(panelRect.right - panelRect.left, 754) << "a zone window takes its picture's size";
    EXPECT_EQ(PlacedRect(list).bottom, 8 + 318);

    PageOwner owner;
    for (HWND h : {tabs, control, panel, progress}) {
        CCmdUI ui;
        ui.m_nID = (UINT)GetDlgCtrlID(h);
        ui.m_pOther = CWnd::FromHandle(h);
        m.OnCmdMsg(&owner, ui.m_nID, -1, &ui, nullptr);
    }
    MoveTo(panel, 416, 23); // hover over SVCD
    RedrawWindow(main.hwnd, nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Pump();
    const std::string path = std::string(TLX_TEST_BINARY_DIR) + "/" + png;
    EXPECT_TRUE(tlx::user::RenderWindowToPng(main.hwnd, path.c_str()));
    DestroyWindow(page);
    SkinSetMainWindow(nullptr);
}

} // namespace

TEST(MainWindowSkin, ConversionPageInEnglishAndGerman) {
    RenderConversionPage("english", "main_window_english.png");
    RenderConversionPage("german", "main_window_german.png");
}
