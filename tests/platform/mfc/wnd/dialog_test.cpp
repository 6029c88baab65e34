// Dialogs: modal loops ended by a timer, a posted message and a key; data exchange both ways with
// validation that keeps the dialog open; modeless dialogs; commands going on to the application.
#include "tests/platform/mfc/wnd/WndTest.h"
#include "tests/platform/mfc/wnd/wnd_resource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

using tlx::test::PressKey;
using tlx::test::Pump;

// Adds one update handler to the test application, so that a test can tell whether a dialog passed
// a state request on to it.
class QuietApp : public tlx::test::QuietApp {
public:
    int updates = 0;
    void OnUpdateSave(CCmdUI* ui) {
        ++updates;
        ui->Enable(FALSE);
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(QuietApp, tlx::test::QuietApp)
ON_UPDATE_COMMAND_UI(0x8123, OnUpdateSave)
END_MESSAGE_MAP()

class FormDlg : public CDialog {
public:
    explicit FormDlg(CWnd* parent = nullptr) : CDialog(IDD_FORM, parent) {}
    CString name = "first";
    int count = 3;
    int check = 1;
    int speed = 1;
    int format = 1;
    // What the controls showed right after initialisation.
    CString shownName, shownCount;
    // Steps the test runs from inside the modal loop, one per posted WM_APP.
    std::vector<std::function<void(FormDlg&)>> steps;
    // Index of the next step to run; OnStep advances it.
    size_t step = 0;
    // Nonzero starts the timer in OnInitDialog and is also the value DoModal returns. Zero means
    // no timer, so another route has to end the dialog.
    UINT timerEnd = 0;
    std::vector<UINT> keysSeen;

    // Runs in both directions, depending on pDX. Each DDV call directly follows the DDX call for
    // its field, because a failed check puts the focus on the control exchanged last. A failure
    // also abandons the rest of the exchange: a bad name is reported before the count is looked
    // at.
    void DoDataExchange(CDataExchange* pDX) override {
        DDX_Text(pDX, IDC_NAME, name);
        DDV_MaxChars(pDX, name, 8);
        DDX_Text(pDX, IDC_COUNT, count);
        DDV_MinMaxInt(pDX, count, 1, 10);
        DDX_Check(pDX, IDC_CHECK, check);
        DDX_Radio(pDX, IDC_FAST, speed);
        DDX_CBIndex(pDX, IDC_FORMAT, format);
    }
    // The combo box strings are added before the base call, because that call loads the members
    // into the controls and index 1 can only be selected once two entries exist. The shown texts
    // are read after it for the same reason.
    BOOL OnInitDialog() override {
        SendDlgItemMessage(IDC_FORMAT, CB_ADDSTRING, 0, (LPARAM) "MPEG-1");
        SendDlgItemMessage(IDC_FORMAT, CB_ADDSTRING, 0, (LPARAM) "MPEG-2");
        CDialog::OnInitDialog();
        GetDlgItemText(IDC_NAME, shownName);
        GetDlgItemText(IDC_COUNT, shownCount);
        if (timerEnd)
            SetTimer(1, 10, nullptr);
        // Posted rather than sent, so the first step runs from the modal loop and not in the
        // middle of the initialisation.
        if (!steps.empty())
            PostMessage(WM_APP);
        return TRUE;
    }
    // The timer is stopped first so that it cannot fire again while the dialog is ending.
    void OnTimer(UINT_PTR) {
        KillTimer(1);
        EndDialog((int)timerEnd);
    }
    // Runs one step per message and posts the next WM_APP only after that step has returned. The
    // index moves on before the step's body runs, so a message handled inside the step cannot
    // start the same step again. After the last step nothing more is posted.
    LRESULT OnStep(WPARAM, LPARAM) {
        if (step < steps.size())
            steps[step++](*this);
        if (step < steps.size())
            PostMessage(WM_APP);
        return 0;
    }
    // The key is recorded before the base call, since the base class may consume it as dialog
    // navigation, as it does with Escape, and it would then never reach a control.
    BOOL PreTranslateMessage(MSG* pMsg) override {
        if (pMsg->message == WM_KEYDOWN)
            keysSeen.push_back((UINT)pMsg->wParam);
        return CDialog::PreTranslateMessage(pMsg);
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(FormDlg, CDialog)
ON_WM_TIMER()
ON_MESSAGE(WM_APP, OnStep)
END_MESSAGE_MAP()

void Type(FormDlg& d, int id, const char* text) {
    d.SetDlgItemText(id, text);
}
// Posts what a click on the OK button would send. Because it is posted, the calling step returns
// before the dialog handles it and ends.
void Ok(FormDlg& d) {
    d.PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)::GetDlgItem(d.m_hWnd, IDOK));
}

TEST(DialogTest, ModalDialogFromAResourceEndsFromATimer) {
    Pump();
    FormDlg d;
    d.timerEnd = 42;
    EXPECT_EQ(d.DoModal(), 42);
    EXPECT_EQ(d.m_hWnd, nullptr); // the window is gone with the loop
    EXPECT_EQ(d.shownName, "first");
    EXPECT_EQ(d.shownCount, "3");
}

// The owner is enabled again before the dialog goes, so it, and not another window of the program,
// is active afterwards.
TEST(DialogTest, TheOwnerIsActiveAgainWhenAModalDialogEnds) {
    Pump();
    // The second window is a rival for activation: if the owner were still disabled when the
    // dialog was destroyed, Windows would activate some other window instead.
    HWND windows[2];
    for (int i = 0; i < 2; ++i)
        windows[i] = CreateWindowEx(0, "Static", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 220 * i, 300, 200, nullptr,
                                    nullptr, nullptr, nullptr);
    HWND owner = windows[0];
    SetActiveWindow(owner);
    {
        FormDlg d(CWnd::FromHandle(owner));
        d.timerEnd = 7;
        EXPECT_EQ(d.DoModal(), 7);
    }
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_EQ(GetActiveWindow(), owner);
    for (HWND w : windows)
        DestroyWindow(w);
}

TEST(DialogTest, OkMovesControlValuesIntoMembers) {
    Pump();
    FormDlg d;
    // Every value set here differs from the member's initial one (3 becomes 7, the three indexes
    // and flags go from 1 to 0), so a control that was not read back would show up below.
    d.steps = {[](FormDlg& f) {
        Type(f, IDC_NAME, "second");
        // The spaces around the number are accepted, and the member becomes 7.
        Type(f, IDC_COUNT, "  7 ");
        f.CheckDlgButton(IDC_CHECK, BST_UNCHECKED);
        f.CheckRadioButton(IDC_FAST, IDC_SLOW, IDC_FAST);
        f.SendDlgItemMessage(IDC_FORMAT, CB_SETCURSEL, 0);
        Ok(f);
    }};
    EXPECT_EQ(d.DoModal(), IDOK);
    EXPECT_EQ(d.name, "second");
    EXPECT_EQ(d.count, 7);
    EXPECT_EQ(d.check, 0);
    EXPECT_EQ(d.speed, 0);
    EXPECT_EQ(d.format, 0);
}

// A label between the radio buttons of a group does not count as a choice.
TEST(DialogTest, RadioIndexCountsOnlyTheGroupsRadioButtons) {
    tlx::test::TopWindow parent;
    auto child = [&](const char* cls, DWORD style, int id) {
        return ::CreateWindowEx(0, cls, "x", WS_CHILD | WS_VISIBLE | style, 0, id * 12, 60, 10, parent.m_hWnd,
                                (HMENU)(UINT_PTR)id, nullptr, nullptr);
    };
    // WS_GROUP starts a group, which lasts until the next control with that style. Ids 1 to 3 form
    // the group under test and id 4 opens another.
    child("Button", BS_AUTORADIOBUTTON | WS_GROUP, 1);
    child("Static", 0, 2);
    HWND second = child("Button", BS_AUTORADIOBUTTON, 3);
    HWND outside = child("Button", BS_AUTORADIOBUTTON | WS_GROUP, 4);
    int value = 1;
    CDataExchange load(&parent, FALSE);
    // Index 1 means the second radio button, which is id 3, because the label with id 2 is
    // skipped.
    DDX_Radio(&load, 1, value);
    EXPECT_EQ(BST_CHECKED, ::SendMessage(second, BM_GETCHECK, 0, 0));
    EXPECT_EQ(BST_UNCHECKED, ::SendMessage(outside, BM_GETCHECK, 0, 0));
    // No button has this index, so the 1 expected below must come from reading the controls.
    value = -5;
    CDataExchange save(&parent, TRUE);
    DDX_Radio(&save, 1, value);
    EXPECT_EQ(1, value);
}

TEST(DialogTest, FailedValidationKeepsTheDialogOpenWithTheFocusOnTheField) {
    Pump();
    // The application object collects the message box texts in boxes, which are compared with the
    // expected messages at the end.
    QuietApp app;
    FormDlg d;
    std::vector<int> focusAfterFailure;
    struct Attempt {
        const char* name;
        const char* count;
        const char* message;
    } attempts[] = {
        {"ok", "99", "Please enter an integer between 1 and 10."},
        {"ok", "4x", "Please enter an integer."},
        {"ok", "99999999999", "Please enter an integer."}, // out of the type's range: refused, not wrapped
        {"much too long", "5", "Please enter no more than 8 characters."},
    };
    // The attempt is captured by value, while the focus list is captured by reference and has to
    // outlive DoModal. OK is sent, not posted, so the validation has already failed and moved the
    // focus when the next line reads it.
    for (const Attempt& a : attempts)
        d.steps.push_back([a, &focusAfterFailure](FormDlg& f) {
            Type(f, IDC_NAME, a.name);
            Type(f, IDC_COUNT, a.count);
            f.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)::GetDlgItem(f.m_hWnd, IDOK));
            focusAfterFailure.push_back(::GetDlgCtrlID(::GetFocus()));
        });
    // The final step supplies valid values. Without it the dialog would stay open and DoModal
    // would not return.
    d.steps.push_back([](FormDlg& f) {
        Type(f, IDC_NAME, "fine");
        Type(f, IDC_COUNT, "5");
        Ok(f);
    });
    EXPECT_EQ(d.DoModal(), IDOK);
    std::vector<std::string> expected;
    for (const Attempt& a : attempts)
        expected.push_back(a.message);
    EXPECT_EQ(app.boxes, expected);
    EXPECT_EQ(d.name, "fine");
    EXPECT_EQ(d.count, 5);
    // The first three attempts have a valid name and fail on the count. The last has a valid count
    // but a name of 13 characters, over the limit of 8, so the focus lands on the name.
    EXPECT_EQ(focusAfterFailure, (std::vector<int>{IDC_COUNT, IDC_COUNT, IDC_COUNT, IDC_NAME}));
}

TEST(DialogTest, EscapeKeyGoesThroughPreTranslateMessageAndCancels) {
    Pump();
    FormDlg d;
    // Keyboard input goes to the focused window, so a control inside the dialog is given the focus
    // before the key is pressed.
    d.steps = {[](FormDlg& f) {
        ::SetFocus(::GetDlgItem(f.m_hWnd, IDC_NAME));
        PressKey(VK_ESCAPE);
    }};
    d.name = "kept";
    EXPECT_EQ(d.DoModal(), IDCANCEL);
    EXPECT_EQ(d.name, "kept"); // Cancel does not read the controls
    EXPECT_NE(std::find(d.keysSeen.begin(), d.keysSeen.end(), (UINT)VK_ESCAPE), d.keysSeen.end());
}

// Must be created with new, because the object deletes itself when its window is gone. The static
// count lets the test see the deletion without touching the freed object.
class Modeless : public CDialog {
public:
    static int alive;
    Modeless() { ++alive; }
    ~Modeless() override { --alive; }
    // This is the framework's last call on the object for a window, so nothing uses the object
    // after the delete.
    void PostNcDestroy() override { delete this; }
};
int Modeless::alive = 0;

TEST(DialogTest, ModelessDialogLivesUntilItsWindowIsDestroyed) {
    auto* d = new Modeless;
    ASSERT_TRUE(d->Create(IDD_FORM));
    // The handle is copied because the dialog object no longer exists once the window is
    // destroyed.
    HWND h = d->m_hWnd;
    EXPECT_EQ(CWnd::FromHandlePermanent(h), d);
    EXPECT_EQ(d->m_nIDHelp, (UINT)IDD_FORM);
    EXPECT_EQ(Modeless::alive, 1);
    ::DestroyWindow(h);
    EXPECT_EQ(Modeless::alive, 0);
    // A template that does not exist: no window, no object bound.
    CDialog missing;
    EXPECT_FALSE(missing.Create(9999));
    EXPECT_EQ(missing.m_hWnd, nullptr);
    // This dialog was constructed without a template, so the modal call also fails and reports it
    // with -1.
    EXPECT_EQ(missing.DoModal(), -1);
}

// Counts close requests without calling the base handler, so the window survives WM_CLOSE and the
// rest of the test can go on using it.
class MainWnd : public CWnd {
public:
    int closes = 0;
    void OnClose() { ++closes; }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(MainWnd, CWnd)
ON_WM_CLOSE()
END_MESSAGE_MAP()

TEST(DialogTest, CommandsTheDialogDoesNotHandleGoOnToTheApplication) {
    QuietApp app;
    MainWnd main;
    ASSERT_TRUE(main.CreateEx(0, nullptr, "main", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr));
    // The exit command finds the window to close through this pointer.
    app.m_pMainWnd = &main;
    CDialog d;
    ASSERT_TRUE(d.Create(IDD_FORM, &main));
    // The exit command reaches the application's framework handler, which closes the main window.
    d.SendMessage(WM_COMMAND, ID_APP_EXIT, 0);
    EXPECT_EQ(main.closes, 1);
    // A state request for a command id reaches the application's map; a disabled command is not run.
    CCmdUI ui;
    // The request object carries the command id, and the pointer to it travels as the extra
    // argument of OnCmdMsg to the application's update handler.
    ui.m_nID = 0x8123;
    EXPECT_TRUE(d.OnCmdMsg(0x8123, (int)CN_UPDATE_COMMAND_UI, &ui, nullptr));
    EXPECT_EQ(app.updates, 1);
    // Control notifications and ids outside the command range stay in the dialog.
    EXPECT_FALSE(d.OnCmdMsg(0x8123, EN_CHANGE, nullptr, nullptr));
    // 0xF100 lies above 0xEFFF, the end of the range for application commands.
    EXPECT_FALSE(d.OnCmdMsg(0xF100, CN_COMMAND, nullptr, nullptr));
    d.DestroyWindow();
    // The pointer is cleared first, so the application does not keep referring to a window that is
    // about to be destroyed.
    app.m_pMainWnd = nullptr;
    main.DestroyWindow();
}

} // namespace
