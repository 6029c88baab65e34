// The command protocol: pages whose every command and state request goes to a recording owner, driven by
// synthesised clicks, keys, trackbar moves and combo choices; the page manager; control groups.
#include "foundation/wnd/xCmdDialogManager.h"
#include "foundation/wnd/xCmdTreeCtrl.h"

#include "foundation/DebugTrace.h"
#include "foundation/wnd/WindowHelpers.h"
#include "tests/foundation/DiagSupport.h"
#include "tests/foundation/wnd/wnd_resource.h"
#include "tests/platform/mfc/wnd/WndTest.h"

#include "platform/comctl/CommCtrl.h"
#include "platform/win32/FileApi.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tlx::test::Pump;

// Drives command pages with messages and keys, and compares the recorded calls with the expected
// ones. A control's message goes to its page, which passes it to the owner as an id, a code and an
// optional update object; the owner writes its answer into that object, and the page shows it in
// the control. Code 0 is an execution, -1 a state request, and other codes are control
// notifications. Tests clear the record just before the step they check, since creating pages and
// moving the focus can add calls too.
struct Call {
    UINT id;
    int code;
    HWND other; // the update object's control; (HWND)-1 without an update object
    // Lets whole lists of calls be compared at once, which checks their order and number as well
    // as their content.
    bool operator==(const Call&) const = default;
};
// Used by the test library to print a call when a comparison fails.
std::ostream& operator<<(std::ostream& os, const Call& c) {
    return os << "{" << c.id << "," << c.code << "," << c.other << "}";
}
// Differs from null on purpose: null means there was an update object but it named no control.
const HWND kNoUpdate = reinterpret_cast<HWND>(-1);

// Records every call; checks the loop box, picks the DVD entry and refuses the SVCD command.
class Owner : public CCmdTarget {
public:
    std::vector<Call> calls;
    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO*) override {
        auto* ui = static_cast<CCmdUI*>(extra);
        // extra is read as an update object only for these codes. Other codes can carry another
        // structure, such as the one MFC passes along with WM_NOTIFY.
        bool hasUi = extra && code >= -1 && code <= 0x8000;
        calls.push_back({id, code, hasUi ? (ui->m_pOther ? ui->m_pOther->m_hWnd : nullptr) : kNoUpdate});
        if (code == -1 && ui) {
            if (id == IDC_LOOP || id == ID_FORMAT_DVD)
                ui->SetCheck(1);
            // Disabling in answer to a state request is how the owner refuses a command; the page
            // must then not execute it.
            if (id == ID_FORMAT_SVCD)
                ui->Enable(FALSE);
        }
        // Claims every call as handled, so no test here depends on what happens to a command the
        // owner turns down by return value.
        return TRUE;
    }
    // The calls of one kind.
    std::vector<Call> Codes(int code) const {
        // Keeps the order of arrival, which the tests compare.
        std::vector<Call> out;
        for (const Call& c : calls)
            if (c.code == code)
                out.push_back(c);
        return out;
    }
};

// Builds one page inside a hidden placeholder, with a combo of three commands. page and combo are
// plain pointers obtained from the manager and the page, and the fixture doesn't delete them.
class CmdPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitCommonControls();
        placeholder.Create("Static", "", WS_CHILD, RECT{20, 30, 320, 230}, &top, 999);
        // Has to come before CreatePage, because a page takes its owner and its place from these
        // hosts.
        manager.SetHosts(&owner, &top, &placeholder);
        page = manager.CreatePage(IDD_CMD_PAGE, ID_PAGE_ONE);
        ASSERT_TRUE(page->m_hWnd);
        combo = page->SubclassCombo(IDC_FORMAT);
        // The order of adding gives the list positions the tests use: VCD 0, SVCD 1, DVD 2.
        combo->AddCommand(ID_FORMAT_VCD);
        combo->AddCommand(ID_FORMAT_SVCD);
        combo->AddCommand(ID_FORMAT_DVD);
        owner.calls.clear();
    }
    HWND Item(UINT id) { return ::GetDlgItem(page->m_hWnd, int(id)); }

    // Members are destroyed in reverse order, so the manager goes before the owner and the windows
    // it was given, and app goes last.
    tlx::test::QuietApp app;
    tlx::test::TopWindow top;
    CWnd placeholder;
    Owner owner;
    xCmdDialogManager manager;
    xCmdDialog* page = nullptr;
    xCmdComboBox* combo = nullptr;
};

TEST_F(CmdPageTest, AClickExecutesThenEveryControlAndComboEntryIsAsked) {
    ::SendMessage(Item(IDC_RUN), BM_CLICK, 0, 0);
    ASSERT_FALSE(owner.calls.empty());
    EXPECT_EQ(owner.calls[0], (Call{IDC_RUN, 0, Item(IDC_RUN)}));
    std::vector<UINT> asked;
    for (const Call& c : owner.Codes(-1))
        asked.push_back(c.id);
    // The controls are asked in a fixed order, and the combo box itself is followed by its three
    // entries.
    EXPECT_EQ(asked, (std::vector<UINT>{IDC_RUN, IDC_NAME_EDIT, IDC_LOOP, IDC_VOLUME, IDC_BALANCE, IDC_FORMAT,
                                        ID_FORMAT_VCD, ID_FORMAT_SVCD, ID_FORMAT_DVD}));
    // One execution, six controls and three combo entries make 10, so nothing was asked twice or
    // sent besides.
    EXPECT_EQ(owner.calls.size(), 10u);
    EXPECT_EQ(::SendMessage(Item(IDC_LOOP), BM_GETCHECK, 0, 0), BST_CHECKED); // the owner's answer
    EXPECT_EQ(combo->GetCurSel(), 2);                                         // the DVD entry
}

TEST_F(CmdPageTest, TypingTrackbarsAndEnterOrEscape) {
    ::SetFocus(Item(IDC_NAME_EDIT));
    // The key is only queued here; Pump delivers it to the edit control, which has the focus.
    tlx::test::PressKey('A');
    Pump();
    EXPECT_EQ(owner.Codes(EN_CHANGE), (std::vector<Call>{{IDC_NAME_EDIT, EN_CHANGE, Item(IDC_NAME_EDIT)}}));
    EXPECT_EQ(owner.Codes(EN_SETFOCUS).size(), 1u); // every notification reaches the owner

    owner.calls.clear();
    page->SendMessage(WM_HSCROLL, SB_LINELEFT, reinterpret_cast<LPARAM>(Item(IDC_VOLUME)));
    page->SendMessage(WM_VSCROLL, SB_LINELEFT, reinterpret_cast<LPARAM>(Item(IDC_BALANCE)));
    EXPECT_EQ(owner.calls, (std::vector<Call>{{IDC_VOLUME, 0, Item(IDC_VOLUME)}})); // no refresh, no vertical

    owner.calls.clear();
    // Sent with no control handle, as for Enter and Escape. Both reach the owner as executions
    // without an update object, and neither destroys the page.
    page->SendMessage(WM_COMMAND, IDOK, 0);
    page->SendMessage(WM_COMMAND, IDCANCEL, 0);
    EXPECT_EQ(owner.calls, (std::vector<Call>{{IDOK, 0, kNoUpdate}, {IDCANCEL, 0, kNoUpdate}}));
    EXPECT_TRUE(::IsWindow(page->m_hWnd)); // a page never closes
}

TEST_F(CmdPageTest, ComboEntriesSendTheirOwnCommandsUnlessRefused) {
    // Setting the selection by code sends no notification, so the test sends CBN_SELENDOK itself,
    // as a user's choice would.
    combo->SetCurSel(2);
    page->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_FORMAT, CBN_SELENDOK), reinterpret_cast<LPARAM>(combo->m_hWnd));
    ASSERT_GE(owner.calls.size(), 2u);
    EXPECT_EQ(owner.calls[0].id, UINT(ID_FORMAT_DVD)); // asked first, as every command without a control
    EXPECT_EQ(owner.calls[0].code, -1);
    // Executed, with no control: the page has none of that id.
    EXPECT_EQ(owner.Codes(0), (std::vector<Call>{{ID_FORMAT_DVD, 0, nullptr}}));

    owner.calls.clear();
    combo->SetCurSel(1);
    // Entry 1 is the SVCD command. The owner answers its state request with Enable(FALSE), and the
    // execution that would follow is left out.
    page->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_FORMAT, CBN_SELENDOK), reinterpret_cast<LPARAM>(combo->m_hWnd));
    EXPECT_EQ(owner.Codes(0), std::vector<Call>{}); // the owner disabled it: not executed
}

TEST_F(CmdPageTest, ComboCommandsFollowTheEntriesAndRefuseUnknownOnes) {
    char text[64] = "";
    combo->GetLBText(1, text);
    // The entry was added without a text and its id has no string, so the combo shows this
    // substitute. The tree control leaves such an item's text empty instead.
    EXPECT_STREQ(text, "No resource string for command 2402.");
    combo->SetCurSel(1);
    EXPECT_FALSE(combo->SelectCommand(4711)); // never added: nothing selected
    EXPECT_EQ(combo->GetCurSel(), 1);
    EXPECT_TRUE(combo->SelectCommand(ID_FORMAT_VCD));
    EXPECT_EQ(combo->GetCurSel(), 0);

    // A sorted combo: entries land where the list puts them, and each keeps its own command.
    HWND box = ::CreateWindowEx(0, "ComboBox", "", WS_CHILD | CBS_DROPDOWNLIST | CBS_SORT, 0, 0, 100, 80, page->m_hWnd,
                                HMENU(ULONG_PTR(4000)), nullptr, nullptr);
    ASSERT_TRUE(box);
    xCmdComboBox* letters = page->SubclassCombo(4000);
    // The sorted list moves entries as they come: "c" lands at 0, "a" takes 0 and pushes it to 1,
    // then "b" takes 1 and pushes it to 2. A command tied to the order of adding would end up on
    // the wrong entry.
    letters->AddCommand(3, "c");
    letters->AddCommand(1, "a");
    letters->AddCommand(2, "b");
    for (UINT cmd : {1u, 2u, 3u}) {
        ASSERT_TRUE(letters->SelectCommand(cmd));
        EXPECT_EQ(letters->GetItemData(letters->GetCurSel()), cmd);
    }
}

TEST_F(CmdPageTest, PagesTakeThePlaceholderAndShowOneAtATime) {
    RECT place = {}, onPage = {};
    GetWindowRectIn(&place, placeholder.m_hWnd, kRectInParent);
    GetWindowRectIn(&onPage, page->m_hWnd, kRectInParent);
    // Both rectangles are relative to the same parent, so equal edges mean that the page covers
    // the placeholder exactly.
    EXPECT_EQ(std::vector<LONG>({place.left, place.top, place.right, place.bottom}),
              std::vector<LONG>({onPage.left, onPage.top, onPage.right, onPage.bottom}));
    EXPECT_EQ(::GetDlgCtrlID(page->m_hWnd), ID_PAGE_ONE);

    xCmdDialog* other = manager.CreatePage(IDD_CMD_OTHER_PAGE, ID_PAGE_TWO);
    xCmdDialog* missing = manager.CreatePage(IDD_MISSING_PAGE, 2599);
    // CreatePage still returns an object when no window could be made, so callers must check
    // m_hWnd and not the pointer.
    EXPECT_EQ(missing->m_hWnd, nullptr); // traced and left windowless
    EXPECT_EQ(missing->GetOwner(), &owner);
    EXPECT_EQ(manager.ShowCommand(2599, 0, nullptr, nullptr), 0);
    // Asking for the windowless page did not hide the one on show. ShowCommand returns 0 in each
    // call here, whether it switched or not, so only the visibility tells.
    EXPECT_TRUE(page->IsWindowVisible());
    EXPECT_FALSE(other->IsWindowVisible());

    EXPECT_EQ(manager.ShowCommand(4711, 0, nullptr, nullptr), 0); // no page: nothing changes
    // Code -1 asks for a state and must not switch pages; the same id with code 0 below does.
    EXPECT_EQ(manager.ShowCommand(ID_PAGE_TWO, -1, nullptr, nullptr), 0);
    EXPECT_FALSE(other->IsWindowVisible());
    owner.calls.clear();
    EXPECT_EQ(manager.ShowCommand(ID_PAGE_TWO, 0, nullptr, nullptr), 0);
    EXPECT_TRUE(other->IsWindowVisible());
    EXPECT_FALSE(page->IsWindowVisible());
    EXPECT_EQ(owner.Codes(-1).size(), 2u); // the shown page was refreshed against its owner

    // This page is hidden by now, yet its control is found: the search doesn't depend on which
    // page is shown.
    EXPECT_EQ(manager.FindControl(IDC_RUN)->m_hWnd, Item(IDC_RUN)); // pages in creation order
    EXPECT_EQ(manager.FindControl(IDC_OTHER)->m_hWnd, ::GetDlgItem(other->m_hWnd, IDC_OTHER));
    EXPECT_EQ(manager.FindControl(4711), nullptr);
}

TEST_F(CmdPageTest, AGroupRefreshesOnlyItsControls) {
    // The list of ids ends with 0. The loop box is named before the button, the reverse of their
    // order on the page, to show that a group is asked in its own order.
    page->AddControlGroup("progress", IDC_LOOP, IDC_RUN, 0);
    owner.calls.clear();
    page->UpdateGroup("progress", nullptr, FALSE);
    EXPECT_EQ(owner.calls, (std::vector<Call>{{IDC_LOOP, -1, Item(IDC_LOOP)}, {IDC_RUN, -1, Item(IDC_RUN)}}));
    owner.calls.clear();
    page->UpdateGroup("never added", nullptr, FALSE);
    EXPECT_TRUE(owner.calls.empty());
}

TEST_F(CmdPageTest, TreeItemsAreCommandsSentToTheOwner) {
    HWND handle = ::CreateWindowEx(0, WC_TREEVIEW, "", WS_CHILD | WS_VISIBLE, 0, 0, 150, 100, page->m_hWnd,
                                   HMENU(ULONG_PTR(4100)), nullptr, nullptr);
    xCmdTreeCtrl tree;
    tree.SubclassWindow(handle);
    tree.AddCommand(ID_PAGE_ONE, 0, -1, "Pages");
    // Must come before the items that rely on it: a parent of 0 in AddCommand then means this
    // item.
    tree.SetDefaultParent(ID_PAGE_ONE);
    tree.AddCommand(ID_FORMAT_VCD, 0, -1, nullptr);     // under the default parent, string-table text
    tree.AddCommand(ID_FORMAT_SVCD, 4711, -1, nullptr); // a parent without item: the root; no text
    EXPECT_EQ(tree.GetParentItem(tree.FindItem(ID_FORMAT_VCD)), tree.FindItem(ID_PAGE_ONE));
    EXPECT_EQ(tree.GetParentItem(tree.FindItem(ID_FORMAT_SVCD)), nullptr);
    EXPECT_STREQ(tree.GetItemText(tree.FindItem(ID_FORMAT_VCD)), "Video CD");
    EXPECT_STREQ(tree.GetItemText(tree.FindItem(ID_FORMAT_SVCD)), "");

    owner.calls.clear();
    // Selecting by code counts as choosing the item, so the command goes out once, with an update
    // object that names no control.
    EXPECT_TRUE(tree.SelectCommand(ID_FORMAT_VCD));
    EXPECT_EQ(owner.Codes(0), (std::vector<Call>{{ID_FORMAT_VCD, 0, nullptr}}));
    // Unlike the combo's SelectCommand, this returns true for an unknown command and drops the
    // selection.
    EXPECT_TRUE(tree.SelectCommand(4711)); // no item: the selection is cleared
    EXPECT_EQ(tree.GetSelectedItem(), nullptr);

    // Six bytes hold five characters and the terminator, so "Video CD" is cut to "Video".
    char tip[6] = "";
    NMTVGETINFOTIP ask = {};
    ask.hdr = NMHDR{handle, 4100, UINT(TVN_GETINFOTIP)};
    ask.pszText = tip;
    ask.cchTextMax = sizeof tip;
    ask.hItem = tree.FindItem(ID_FORMAT_VCD);
    // A tree sends this notification to its parent, so the test sends it to the page; the answer
    // arrives in the tip buffer by way of the pointer in ask.
    page->SendMessage(WM_NOTIFY, 4100, reinterpret_cast<LPARAM>(&ask));
    EXPECT_STREQ(tip, "Video"); // as much as the buffer holds
}

TEST_F(CmdPageTest, AMissingTemplateIsTracedAtLevel16) {
    ScratchRegistry registry("missing page");
    tlx::trace::ResetForTesting();
    // One byte more than the size passed on, and zero-filled, so the name is terminated even if
    // the path fills the whole length.
    char module[MAX_PATH + 1] = "";
    GetModuleFileName(nullptr, module, MAX_PATH);
    // The settings key ends in the bare name of the running program: the part after the last
    // backslash, or the whole text if there is none.
    std::string name = std::strrchr(module, '\\') ? std::strrchr(module, '\\') + 1 : module;
    std::string key = "SOFTWARE\\DebugOvra\\" + name;
    std::string log = ScratchFolder("missing page trace") + "\\trace.log";
    SetRegText(HKEY_LOCAL_MACHINE, key.c_str(), "LogToFile", log.c_str());
    SetRegDword(HKEY_LOCAL_MACHINE, key.c_str(), "TRACE", 16);
    // Comes after the values are written, so that the log file and the level are there when
    // tracing starts.
    DbgInitialize(nullptr);
    EXPECT_EQ(manager.CreatePage(IDD_MISSING_PAGE, 2599)->m_hWnd, nullptr);
    tlx::trace::ResetForTesting();
    EXPECT_NE(ReadText(log).find("Error creating dialog 7399"), std::string::npos);
}

// Counts relayed messages in a variable of the test and sets it to -1 when destroyed, so that its
// end can be seen after the object is gone. The counter must outlive the tip.
struct CountingTip : iToolTipRelay {
    int* relayed;
    explicit CountingTip(int* counter) : relayed(counter) {}
    ~CountingTip() override { *relayed = -1; }
    void RelayEvent(MSG*) override { ++*relayed; }
};

TEST_F(CmdPageTest, AnAttachedTooltipSeesMessagesFirstAndDiesWithTheDialog) {
    int relayed = 0;
    {
        // No window is ever created for this dialog; relaying works without one. The inner block
        // ends its life before the last check.
        xCmdDialog dialog;
        dialog.SetToolTip(std::make_unique<CountingTip>(&relayed));
        MSG m = {};
        m.hwnd = page->m_hWnd;
        m.message = WM_MOUSEMOVE;
        dialog.PreTranslateMessage(&m);
        dialog.PreTranslateMessage(&m);
        EXPECT_EQ(relayed, 2);
    }
    EXPECT_EQ(relayed, -1);
}

TEST(xCmdDialog, WithoutAnOwnerNothingIsSentAndAModalDialogClosesAfterTheOwnerSawTheCommand) {
    tlx::test::QuietApp app;
    xCmdDialog lone;
    // The call returns false: with no owner there is nobody to handle the command.
    EXPECT_FALSE(lone.OnCmdMsg(1234, 0, nullptr, nullptr));

    Owner owner;
    xCmdDialog modal;
    // Pressed beforehand because DoModal returns only once the dialog has ended; the waiting key
    // is what ends it.
    tlx::test::PressKey(VK_ESCAPE);
    EXPECT_EQ(modal.DoModal(IDD_CMD_MODAL, &owner), IDCANCEL);
    EXPECT_TRUE(modal.IsModal());
    ASSERT_FALSE(owner.Codes(0).empty());
    // The owner got Cancel as its last execution and claimed it as handled, yet the modal dialog
    // closed. A page given the same command stays open.
    EXPECT_EQ(owner.Codes(0).back(), (Call{IDCANCEL, 0, kNoUpdate}));
}

} // namespace
