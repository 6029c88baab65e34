// Message maps: window messages with cracked parameters, the base-class chain, commands, ranges,
// notifications, reflection to the sending control, and menu commands checked for their state first.
#include "tests/platform/mfc/wnd/WndTest.h"

#include <gtest/gtest.h>

namespace {

using tlx::test::TopWindow;

class BaseWnd : public CWnd {
public:
    std::vector<std::string> log;
    // Returns 1 where the derived handler returns 2, so the result alone tells which of them ran.
    LRESULT OnApp1(WPARAM, LPARAM) {
        log.push_back("base app1");
        return 1;
    }
    LRESULT OnApp2(WPARAM w, LPARAM l) {
        log.push_back("base app2");
        return (LRESULT)(w + l);
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(BaseWnd, CWnd)
ON_MESSAGE(WM_APP + 1, OnApp1)
ON_MESSAGE(WM_APP + 2, OnApp2)
END_MESSAGE_MAP()

class TestWnd : public BaseWnd {
public:
    // The flags below steer OnCreate and must be set before CreateEx, which sends WM_CREATE before
    // it returns.
    bool boundInCreate = false;
    bool refuseCreate = false;
    bool throwInCreate = false;
    int postNcDestroy = 0;
    CPoint click;
    CSize size;
    // Records whether the object was already in the permanent map, then succeeds, throws or
    // refuses. Returning -1 from WM_CREATE makes Windows destroy the new window and CreateEx fail.
    int OnCreate(LPCREATESTRUCT cs) {
        boundInCreate = FromHandlePermanent(m_hWnd) == this && cs != nullptr;
        if (throwInCreate)
            AfxThrowMemoryException();
        return refuseCreate ? -1 : 0;
    }
    void OnSize(UINT, int cx, int cy) { size = CSize(cx, cy); }
    void OnLButtonDown(UINT, CPoint p) { click = p; }
    HMENU popup = nullptr;
    UINT popupIndex = 0;
    void OnInitMenuPopup(CMenu* menu, UINT index, BOOL) {
        popup = menu->m_hMenu;
        popupIndex = index;
    }
    // The function is not virtual. It replaces the base handler because this class has its own map
    // entry for the same message.
    LRESULT OnApp1(WPARAM, LPARAM) {
        log.push_back("derived app1");
        return 2;
    }
    void OnDestroy() {
        log.push_back("destroy");
        CWnd::OnDestroy();
    }
    // Only counts, with no delete, because the tests keep these objects on the stack.
    void PostNcDestroy() override { ++postNcDestroy; }
    void OnEnable(BOOL enable) { log.push_back(enable ? "enabled" : "disabled"); }
    void OnMouseLeave() { log.push_back("left"); }
    DECLARE_MESSAGE_MAP()
};
// Lookup starts with these entries and goes on to BaseWnd and then CWnd. WM_APP + 1 therefore
// stops here, while WM_APP + 2 is found one level up.
BEGIN_MESSAGE_MAP(TestWnd, BaseWnd)
ON_WM_ENABLE()
ON_WM_MOUSELEAVE()
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_LBUTTONDOWN()
ON_WM_INITMENUPOPUP()
ON_WM_DESTROY()
ON_MESSAGE(WM_APP + 1, OnApp1)
END_MESSAGE_MAP()

TEST(MessageMapTest, WindowMessagesReachTheMostDerivedEntryAndTheBaseChain) {
    TestWnd w;
    // A plain popup has no border or caption, so the client size reported by WM_SIZE equals the
    // window size of 120 by 80.
    ASSERT_TRUE(w.CreateEx(0, nullptr, "t", WS_POPUP, 10, 10, 120, 80, nullptr, nullptr));
    EXPECT_TRUE(w.boundInCreate); // bound before WM_CREATE
    EXPECT_EQ(w.size, CSize(120, 80));
    EXPECT_EQ(w.SendMessage(WM_APP + 1), 2); // the derived entry hides the base one
    EXPECT_EQ(w.SendMessage(WM_APP + 2, 3, 4), 7);
    EXPECT_EQ(w.log, (std::vector<std::string>{"derived app1", "base app2"}));
    // WM_ENABLE is sent only when the state changes, and before EnableWindow returns, so each of
    // these two calls adds one log entry.
    w.EnableWindow(FALSE);
    w.EnableWindow(TRUE);
    w.SendMessage(WM_MOUSELEAVE);
    EXPECT_EQ(w.log, (std::vector<std::string>{"derived app1", "base app2", "disabled", "enabled", "left"}));
    // -5 is packed as the word 0xFFFB, which would come out as 65531 if it were read unsigned.
    w.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(-5, 17)); // signed coordinates
    EXPECT_EQ(w.click, CPoint(-5, 17));
    CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    // The low word holds the position of the menu item and the high word the system menu flag. The
    // handler gets a CMenu pointer made from the handle in wParam.
    w.SendMessage(WM_INITMENUPOPUP, (WPARAM)menu.m_hMenu, MAKELPARAM(2, FALSE));
    EXPECT_EQ(w.popup, menu.m_hMenu);
    EXPECT_EQ(w.popupIndex, 2u);
    // Unhandled messages get the default handling.
    w.SetWindowText("caption");
    CString text;
    w.GetWindowText(text);
    EXPECT_EQ(text, "caption");

    // The handle is kept because DestroyWindow clears the member.
    HWND h = w.m_hWnd;
    EXPECT_TRUE(w.DestroyWindow());
    EXPECT_EQ(w.postNcDestroy, 1);
    EXPECT_EQ(w.m_hWnd, nullptr);
    EXPECT_EQ(CWnd::FromHandlePermanent(h), nullptr);
    EXPECT_EQ(w.log.back(), "destroy");
}

// PreCreateWindow sees and may change the creation record, or stop the creation.
class Shaped : public TestWnd {
public:
    BOOL allow = TRUE;
    // The changes are made before the decision. When allow is FALSE the base call is skipped and
    // the result stops the creation before a window exists.
    BOOL PreCreateWindow(CREATESTRUCT& cs) override {
        cs.style |= WS_VISIBLE;
        cs.cx = 33;
        return allow && CWnd::PreCreateWindow(cs);
    }
};

TEST(MessageMapTest, PreCreateWindowShapesOrStopsTheCreation) {
    Shaped w;
    // Asks for an invisible window 10 wide. The visible style and the width of 33 checked below
    // can only come from the hook.
    ASSERT_TRUE(w.CreateEx(0, nullptr, "s", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    EXPECT_TRUE(w.GetStyle() & WS_VISIBLE);
    CRect rc;
    w.GetWindowRect(&rc);
    EXPECT_EQ(rc.Width(), 33);
    w.DestroyWindow();
    Shaped refused;
    refused.allow = FALSE;
    EXPECT_FALSE(refused.CreateEx(0, nullptr, "s", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    EXPECT_EQ(refused.m_hWnd, nullptr);
    // PostNcDestroy is called even though no window was created, so an object that deletes itself
    // there is also freed after a failed creation.
    EXPECT_EQ(refused.postNcDestroy, 1);
}

TEST(MessageMapTest, RefusedCreationLeavesTheObjectUnbound) {
    TestWnd w;
    w.refuseCreate = true;
    EXPECT_FALSE(w.CreateEx(0, nullptr, "t", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    EXPECT_EQ(w.m_hWnd, nullptr);
    // Exactly one call: the failed creation does not add a second one to that made when the
    // refused window is destroyed.
    EXPECT_EQ(w.postNcDestroy, 1);
    // A framework exception in a handler is reported and fails the message; it does not escape.
    tlx::test::QuietApp app;
    TestWnd t;
    t.throwInCreate = true;
    EXPECT_FALSE(t.CreateEx(0, nullptr, "t", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    EXPECT_EQ(t.m_hWnd, nullptr);
    // One message box means the exception was reported once. The creation then fails just as it
    // does for a refused WM_CREATE.
    EXPECT_EQ(app.boxes.size(), 1u);
    // An unknown class fails before any window exists.
    TestWnd v;
    EXPECT_FALSE(v.CreateEx(0, "no such class", "t", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    EXPECT_EQ(v.m_hWnd, nullptr);
}

// ---- Commands ---------------------------------------------------------------------------------

#define NM_TEST (-12)

class CommandWnd : public CWnd {
public:
    std::vector<std::string> log;
    // The state OnUpdate100 reports for command 100. It is asked for when the command arrives, so
    // changing it takes effect at once.
    BOOL enable100 = TRUE;
    void On100() { log.push_back("100"); }
    void OnRange(UINT id) { log.push_back("range " + std::to_string(id)); }
    void OnUpdate100(CCmdUI* ui) { ui->Enable(enable100); }
    void OnClicked300() { log.push_back("clicked 300"); }
    // The value written through result becomes the return value of the WM_NOTIFY message, which is
    // how the test gets 77.
    void OnNotify400(NMHDR* nm, LRESULT* result) {
        log.push_back("notify " + std::to_string(nm->idFrom));
        *result = 77;
    }
    void OnNotifyRange(UINT id, NMHDR*, LRESULT*) { log.push_back("notify range " + std::to_string(id)); }
    void OnChildClicked() { log.push_back("parent saw click"); }
    void OnChildNotify(NMHDR*, LRESULT*) { log.push_back("parent saw notify"); }
    DECLARE_MESSAGE_MAP()
};
// Both ends of a range are included. The entries for id 500 serve the reflection tests, where they
// show whether a notification got past the control to the parent.
BEGIN_MESSAGE_MAP(CommandWnd, CWnd)
ON_COMMAND(100, On100)
ON_UPDATE_COMMAND_UI(100, OnUpdate100)
ON_COMMAND_RANGE(200, 209, OnRange)
ON_BN_CLICKED(300, OnClicked300)
ON_NOTIFY(NM_TEST, 400, OnNotify400)
ON_NOTIFY_RANGE(NM_TEST, 410, 419, OnNotifyRange)
ON_BN_CLICKED(500, OnChildClicked)
ON_NOTIFY(NM_TEST, 500, OnChildNotify)
END_MESSAGE_MAP()

LRESULT Notify(CWnd& to, HWND from, UINT_PTR id, int code) {
    // The header lives on the stack. That works because SendMessage returns only after the
    // handlers have finished with it.
    NMHDR nm{from, id, (UINT)code};
    return to.SendMessage(WM_NOTIFY, id, (LPARAM)&nm);
}

TEST(MessageMapTest, CommandsRangesAndNotificationsFindTheirHandlers) {
    CommandWnd w;
    ASSERT_TRUE(w.CreateEx(0, nullptr, "c", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    // 199 and 210 lie just outside the range and check its two ends.
    struct Case {
        UINT id;
        const char* expect; // null: nothing handles it
    } cases[] = {{100, "100"}, {200, "range 200"}, {209, "range 209"}, {199, nullptr}, {210, nullptr}};
    for (const Case& c : cases) {
        w.log.clear();
        w.SendMessage(WM_COMMAND, MAKEWPARAM(c.id, 0), 0);
        if (c.expect)
            EXPECT_EQ(w.log, std::vector<std::string>{c.expect}) << c.id;
        else
            EXPECT_TRUE(w.log.empty()) << c.id;
    }
    // A control notification (code BN_CLICKED) and the same id as a plain command are told apart.
    CButton b;
    ASSERT_TRUE(b.Create("b", BS_PUSHBUTTON, CRect(0, 0, 5, 5), &w, 300));
    w.log.clear();
    // BN_CLICKED is 0, the same code a menu command has, so only the control handle in lParam
    // tells the two apart. The double click on the next line has the same id but another code,
    // finds no entry and logs nothing.
    w.SendMessage(WM_COMMAND, MAKEWPARAM(300, BN_CLICKED), (LPARAM)b.m_hWnd);
    w.SendMessage(WM_COMMAND, MAKEWPARAM(300, BN_DOUBLECLICKED), (LPARAM)b.m_hWnd);
    EXPECT_EQ(w.log, std::vector<std::string>{"clicked 300"});

    w.log.clear();
    EXPECT_EQ(Notify(w, b.m_hWnd, 400, NM_TEST), 0); // idFrom comes from the window: 300, not 400
    HWND none = nullptr;
    EXPECT_EQ(Notify(w, none, 400, NM_TEST), 0); // no sender window: no id to dispatch by
    EXPECT_TRUE(w.log.empty());
    // Dispatch goes by the window's own id, so changing it to 400 makes the notification refused
    // above find its handler.
    b.SetDlgCtrlID(400);
    EXPECT_EQ(Notify(w, b.m_hWnd, 400, NM_TEST), 77);
    b.SetDlgCtrlID(415);
    Notify(w, b.m_hWnd, 415, NM_TEST);
    EXPECT_EQ(w.log, (std::vector<std::string>{"notify 400", "notify range 415"}));
    w.DestroyWindow();
}

TEST(MessageMapTest, MenuCommandsRunOnlyWhileTheirStateIsEnabled) {
    CommandWnd w;
    ASSERT_TRUE(w.CreateEx(0, nullptr, "c", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    w.enable100 = FALSE;
    // Notification code 0 with no control handle marks a menu command; the accelerator below uses
    // code 1. The update handler is asked first, and its FALSE keeps On100 from running.
    w.SendMessage(WM_COMMAND, MAKEWPARAM(100, 0), 0);
    EXPECT_TRUE(w.log.empty());
    w.enable100 = TRUE;
    w.SendMessage(WM_COMMAND, MAKEWPARAM(100, 1), 0); // accelerator
    EXPECT_EQ(w.log, std::vector<std::string>{"100"});
    w.DestroyWindow();
}

// A control that handles its own notifications; the second kind only when it says so.
class SelfButton : public CButton {
public:
    std::vector<std::string> log;
    BOOL passOn = FALSE;
    void OnClicked() { log.push_back("own click"); }
    // For the _EX form of reflection TRUE means handled, which ends the dispatch. With passOn set
    // it returns FALSE and the parent's own map is searched as well.
    BOOL OnDoubleClicked() {
        log.push_back("own double click");
        return !passOn; // FALSE lets the parent see it as well
    }
    // The result travels back through the parent, so the sender of WM_NOTIFY receives 5.
    void OnOwnNotify(NMHDR*, LRESULT* r) {
        log.push_back("own notify");
        *r = 5;
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(SelfButton, CButton)
ON_CONTROL_REFLECT(BN_CLICKED, OnClicked)
ON_CONTROL_REFLECT_EX(BN_DOUBLECLICKED, OnDoubleClicked)
ON_NOTIFY_REFLECT(NM_TEST, OnOwnNotify)
END_MESSAGE_MAP()

class ParentWnd : public CommandWnd {
public:
    void OnDouble() { log.push_back("parent saw double click"); }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(ParentWnd, CommandWnd)
ON_BN_DOUBLECLICKED(500, OnDouble)
END_MESSAGE_MAP()

TEST(MessageMapTest, ControlsSeeTheirOwnNotificationsBeforeTheParent) {
    ParentWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "p", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr));
    SelfButton b;
    ASSERT_TRUE(b.Create("b", BS_PUSHBUTTON | WS_VISIBLE, CRect(0, 0, 50, 20), &parent, 500));
    // A real click on the button: BN_CLICKED goes to the parent, which reflects it.
    b.SendMessage(BM_CLICK);
    // The parent has an entry for a click on id 500, so its empty log shows that the reflected
    // handler ended the dispatch.
    EXPECT_EQ(b.log, std::vector<std::string>{"own click"});
    EXPECT_TRUE(parent.log.empty());

    b.log.clear();
    // Sent twice: with passOn FALSE the control keeps the double click, and with TRUE the parent
    // sees it too. The control logs two entries and the parent one.
    parent.SendMessage(WM_COMMAND, MAKEWPARAM(500, BN_DOUBLECLICKED), (LPARAM)b.m_hWnd);
    b.passOn = TRUE;
    parent.SendMessage(WM_COMMAND, MAKEWPARAM(500, BN_DOUBLECLICKED), (LPARAM)b.m_hWnd);
    EXPECT_EQ(b.log, (std::vector<std::string>{"own double click", "own double click"}));
    EXPECT_EQ(parent.log, std::vector<std::string>{"parent saw double click"});

    parent.log.clear();
    EXPECT_EQ(Notify(parent, b.m_hWnd, 500, NM_TEST), 5);
    EXPECT_EQ(b.log.back(), "own notify");
    EXPECT_TRUE(parent.log.empty());

    // Without reflection handlers of its own, the control leaves the notification to the parent.
    CButton plain;
    // Shares id 500 with the first button; the sender's handle decides which control gets the
    // reflection.
    ASSERT_TRUE(plain.Create("p", BS_PUSHBUTTON, CRect(0, 30, 50, 50), &parent, 500));
    parent.SendMessage(WM_COMMAND, MAKEWPARAM(500, BN_CLICKED), (LPARAM)plain.m_hWnd);
    Notify(parent, plain.m_hWnd, 500, NM_TEST);
    EXPECT_EQ(parent.log, (std::vector<std::string>{"parent saw click", "parent saw notify"}));
    parent.DestroyWindow();
}

// Owner-drawn controls paint themselves: the parent's WM_DRAWITEM comes back as DrawItem.
class OwnerButton : public CButton {
public:
    int drawn = 0;
    // A stock object, so nothing has to delete it.
    HBRUSH brush = (HBRUSH)GetStockObject(BLACK_BRUSH);
    void DrawItem(LPDRAWITEMSTRUCT dis) override {
        ++drawn;
        EXPECT_EQ(dis->hwndItem, m_hWnd);
    }
    // Answers the reflected colour request. A brush is used as the reply, while null makes the
    // parent fall back to the default handling.
    HBRUSH CtlColor(CDC*, UINT type) {
        EXPECT_EQ(type, (UINT)CTLCOLOR_BTN);
        return brush;
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(OwnerButton, CButton)
ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

// A parent that colours its edits itself and leaves the other controls to the default handling.
class ColouringParent : public TopWindow {
public:
    HBRUSH editBrush = (HBRUSH)GetStockObject(WHITE_BRUSH);
    std::vector<UINT> kinds;
    // Records every request before deciding. Edits are answered here and never reflected; for the
    // rest the base call asks the control first.
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
        kinds.push_back(nCtlColor);
        if (nCtlColor == CTLCOLOR_EDIT)
            return editBrush;
        return CWnd::OnCtlColor(pDC, pWnd, nCtlColor); // reflects to the control
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(ColouringParent, TopWindow)
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

TEST(MessageMapTest, DrawItemAndColourRequestsAreReflected) {
    {
        ColouringParent parent;
        OwnerButton b;
        ASSERT_TRUE(b.Create("o", BS_OWNERDRAW | WS_VISIBLE, CRect(0, 0, 40, 20), &parent, 7));
        HDC dc = ::GetDC(b.m_hWnd);
        // The message alone sets the kind of control, so the button's handle can stand in for an
        // edit. The parent answers with its own brush. Had it been reflected, the type check in
        // CtlColor would fail.
        EXPECT_EQ(parent.SendMessage(WM_CTLCOLOREDIT, (WPARAM)dc, (LPARAM)b.m_hWnd), (LRESULT)parent.editBrush);
        EXPECT_EQ(parent.SendMessage(WM_CTLCOLORBTN, (WPARAM)dc, (LPARAM)b.m_hWnd), (LRESULT)b.brush);
        EXPECT_EQ(parent.kinds, (std::vector<UINT>{CTLCOLOR_EDIT, CTLCOLOR_BTN}));
        ::ReleaseDC(b.m_hWnd, dc);
    }

    TopWindow parent;
    OwnerButton b;
    ASSERT_TRUE(b.Create("o", BS_OWNERDRAW | WS_VISIBLE, CRect(0, 0, 40, 20), &parent, 7));
    // The control is found through its window handle in this record. The DC can be null because
    // DrawItem does not draw.
    DRAWITEMSTRUCT dis{ODT_BUTTON, 7, 0, ODA_DRAWENTIRE, 0, b.m_hWnd, nullptr, {0, 0, 40, 20}, 0};
    EXPECT_EQ(parent.SendMessage(WM_DRAWITEM, 7, (LPARAM)&dis), TRUE);
    EXPECT_EQ(b.drawn, 1);
    HDC dc = ::GetDC(b.m_hWnd);
    EXPECT_EQ(parent.SendMessage(WM_CTLCOLORBTN, (WPARAM)dc, (LPARAM)b.m_hWnd), (LRESULT)b.brush);
    // A null brush from the control leaves the colours to the default handling.
    b.brush = nullptr;
    // The brush is null now, so the reply must be some other brush, supplied by the default
    // handling.
    EXPECT_NE(parent.SendMessage(WM_CTLCOLORBTN, (WPARAM)dc, (LPARAM)b.m_hWnd), (LRESULT)b.brush);
    ::ReleaseDC(b.m_hWnd, dc);
}

} // namespace
