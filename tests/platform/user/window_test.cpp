// Window creation and destruction order, the tree, window longs and subclassing, properties.
#include "platform/user/User.h"
#include "tests/platform/user/MessageLog.h"

#include <gtest/gtest.h>

namespace {

using tlx::test::Log;
using tlx::test::MessageLog;

// The whole log is compared for the top window, so an extra message fails as well. It is created
// without WS_VISIBLE and gets no WM_SHOWWINDOW, unlike the visible child after it.
TEST(WindowTest, CreationSendsTheDocumentedMessagesInOrder) {
    MessageLog log("CreateOrder");
    HWND top = log.Create("top", WS_OVERLAPPEDWINDOW, nullptr);
    ASSERT_TRUE(top);
    EXPECT_EQ(log.Take(), (Log{{"top", WM_GETMINMAXINFO},
                               {"top", WM_NCCREATE},
                               {"top", WM_NCCALCSIZE},
                               {"top", WM_CREATE},
                               {"top", WM_SIZE},
                               {"top", WM_MOVE}}));
    HWND child = log.Create("child", WS_CHILD | WS_VISIBLE, top, 7);
    ASSERT_TRUE(child);
    Log got = log.Take();
    Log expect{{"child", WM_NCCREATE}, {"child", WM_NCCALCSIZE}, {"child", WM_CREATE},    {"child", WM_SIZE},
               {"child", WM_MOVE},     {"top", WM_PARENTNOTIFY}, {"child", WM_SHOWWINDOW}};
    // Must stop the test here: with a shorter log the range built below would run past its end.
    ASSERT_GE(got.size(), expect.size());
    // Only the beginning is compared, so messages that follow the showing of the child are
    // allowed.
    EXPECT_EQ(Log(got.begin(), got.begin() + expect.size()), expect);
    EXPECT_EQ(GetDlgCtrlID(child), 7);
    EXPECT_EQ(GetParent(child), top);
    EXPECT_TRUE(IsChild(top, child));
    DestroyWindow(top);
}

// The order is two full passes over the tree. WM_DESTROY goes to a window before its children, and
// once all have had it, WM_NCDESTROY goes to the children before their parent: a1, a, b, top.
TEST(WindowTest, DestructionGoesParentFirstThenChildrenFirst) {
    MessageLog log("DestroyOrder");
    HWND top = log.Create("top", WS_OVERLAPPEDWINDOW, nullptr);
    HWND a = log.Create("a", WS_CHILD, top, 1);
    log.Create("a1", WS_CHILD, a, 2);
    log.Create("b", WS_CHILD | WS_VISIBLE, top, 3);
    // Drops the messages of creation, so that the log holds just those of the destruction.
    log.Take();
    ASSERT_TRUE(DestroyWindow(top));
    Log got = log.Only({WM_DESTROY, WM_NCDESTROY});
    EXPECT_EQ(got, (Log{{"top", WM_DESTROY},
                        {"a", WM_DESTROY},
                        {"a1", WM_DESTROY},
                        {"b", WM_DESTROY},
                        {"a1", WM_NCDESTROY},
                        {"a", WM_NCDESTROY},
                        {"b", WM_NCDESTROY},
                        {"top", WM_NCDESTROY}}));
    EXPECT_FALSE(IsWindow(top));
    EXPECT_FALSE(IsWindow(a));
    // A stale handle stays invalid even after new windows are made.
    HWND fresh = log.Create("fresh", WS_POPUP, nullptr);
    // The new window must not be given the old handle value, or code still holding the old handle
    // would reach the wrong window.
    EXPECT_NE(fresh, top);
    EXPECT_FALSE(IsWindow(a));
    // 0 is also a valid value for user data, so the last error is what tells a stale handle from a
    // window that stored nothing.
    EXPECT_EQ(GetWindowLongPtr(a, GWLP_USERDATA), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    DestroyWindow(fresh);
}

TEST(WindowTest, FailedCreationIsCleanedUp) {
    MessageLog log("Refuse");
    log.refuse = WM_NCCREATE;
    EXPECT_EQ(log.Create("x", WS_POPUP, nullptr), nullptr);
    // Refused at WM_NCCREATE, the window never saw WM_CREATE, so it gets no WM_DESTROY either;
    // only WM_NCDESTROY lets it free what it set up. A refusal at WM_CREATE, below, brings both.
    EXPECT_EQ(log.Only({WM_NCCREATE, WM_CREATE, WM_DESTROY, WM_NCDESTROY}),
              (Log{{"x", WM_NCCREATE}, {"x", WM_NCDESTROY}}));
    log.refuse = WM_CREATE;
    EXPECT_EQ(log.Create("y", WS_POPUP, nullptr), nullptr);
    EXPECT_EQ(log.Only({WM_NCCREATE, WM_CREATE, WM_DESTROY, WM_NCDESTROY}),
              (Log{{"y", WM_NCCREATE}, {"y", WM_CREATE}, {"y", WM_DESTROY}, {"y", WM_NCDESTROY}}));
    EXPECT_EQ(CreateWindowEx(0, "NoSuchClass", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));
    EXPECT_EQ(CreateWindowEx(0, "Refuse", "", WS_CHILD, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
}

// The window owns the region given to SetWindowRgn: a replaced region and the last one go with it, and
// setting the same region again keeps it.
TEST(WindowTest, TheWindowRegionBelongsToTheWindow) {
    MessageLog log("Shaped");
    HWND w = log.Create("w", WS_POPUP, nullptr);
    HRGN first = CreateRectRgn(0, 0, 10, 10);
    HRGN second = CreateRectRgn(0, 0, 20, 20);
    RECT box;
    ASSERT_TRUE(SetWindowRgn(w, first, FALSE));
    // The old and the new region are the same handle here. Deleting the old one without comparing
    // would destroy the region just set.
    ASSERT_TRUE(SetWindowRgn(w, first, FALSE));
    // GetRgnBox serves as the test for a live handle: it returns 0 for a deleted region and a
    // nonzero kind for an existing one.
    EXPECT_NE(GetRgnBox(first, &box), 0);
    ASSERT_TRUE(SetWindowRgn(w, second, FALSE));
    EXPECT_EQ(GetRgnBox(first, &box), 0);
    EXPECT_NE(GetRgnBox(second, &box), 0);
    // From here no handle is left to delete: first went when it was replaced, and second goes with
    // the window.
    DestroyWindow(w);
    EXPECT_EQ(GetRgnBox(second, &box), 0);
}

// A placement read back and applied again restores the window where it was, in the state it was in, also
// when it was read while the window was maximised; control ids are swapped with the old one returned.
TEST(WindowTest, PlacementsRoundTripAndControlIdsChange) {
    MessageLog log("Placed");
    HWND w = log.Create("w", WS_OVERLAPPEDWINDOW | WS_VISIBLE, nullptr, 0, RECT{30, 40, 330, 240});
    WINDOWPLACEMENT normal{};
    // The caller states the structure's size before the call, which is how the function knows the
    // layout.
    normal.length = sizeof normal;
    ASSERT_TRUE(GetWindowPlacement(w, &normal));
    EXPECT_EQ(normal.showCmd, static_cast<UINT>(SW_SHOWNORMAL));
    ShowWindow(w, SW_MAXIMIZE);
    WINDOWPLACEMENT maxed{};
    maxed.length = sizeof maxed;
    ASSERT_TRUE(GetWindowPlacement(w, &maxed));
    EXPECT_EQ(maxed.showCmd, static_cast<UINT>(SW_SHOWMAXIMIZED));
    // While maximised, the placement still reports the rectangle to return to, 30,40 to 330,240,
    // and not the area the window fills now.
    EXPECT_EQ(maxed.rcNormalPosition.left, 30);
    EXPECT_EQ(maxed.rcNormalPosition.bottom, 240);
    ASSERT_TRUE(SetWindowPlacement(w, &normal));
    EXPECT_FALSE(IsZoomed(w));
    RECT r;
    GetWindowRect(w, &r);
    EXPECT_EQ(r.left, 30);
    EXPECT_EQ(r.top, 40);
    EXPECT_EQ(r.right, 330);
    // Applies the maximised state together with the normal rectangle, so the restore below has to
    // come back to top 40 and bottom 240.
    ASSERT_TRUE(SetWindowPlacement(w, &maxed));
    EXPECT_TRUE(IsZoomed(w));
    ShowWindow(w, SW_RESTORE);
    GetWindowRect(w, &r);
    EXPECT_EQ(r.top, 40);
    EXPECT_EQ(r.bottom, 240);

    HWND child = log.Create("child", WS_CHILD, w, 7);
    // The old id 7 is returned, and GetDlgItem must then find the child under 9.
    EXPECT_EQ(SetDlgCtrlID(child, 9), 7);
    EXPECT_EQ(GetDlgCtrlID(child), 9);
    EXPECT_EQ(GetDlgItem(w, 9), child);
    DestroyWindow(w);
}

TEST(WindowTest, OwnedWindowsAreDestroyedBeforeTheirOwner) {
    MessageLog log("Owned");
    HWND owner = log.Create("owner", WS_OVERLAPPEDWINDOW, nullptr);
    HWND popup = log.Create("popup", WS_POPUP, owner);
    EXPECT_EQ(GetWindow(popup, GW_OWNER), owner);
    EXPECT_EQ(GetParent(popup), owner); // a popup's parent is its owner
    log.Take();
    DestroyWindow(owner);
    // DestroyWindow was called on the owner, yet the popup hears WM_DESTROY first. That is the
    // reverse of a child window, which hears it after its parent.
    EXPECT_EQ(log.Only({WM_DESTROY}), (Log{{"popup", WM_DESTROY}, {"owner", WM_DESTROY}}));
}

TEST(WindowTest, TreeAndZOrderFollowCreationOrder) {
    MessageLog log("Tree");
    HWND top = log.Create("top", WS_POPUP, nullptr);
    HWND a = log.Create("a", WS_CHILD, top, 10);
    HWND b = log.Create("b", WS_CHILD, top, 11);
    // A new child goes behind its siblings, so the first one created stays at the front of the
    // list.
    EXPECT_EQ(GetWindow(top, GW_CHILD), a);
    EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);
    EXPECT_EQ(GetWindow(b, GW_HWNDPREV), a);
    EXPECT_EQ(GetDlgItem(top, 11), b);
    EXPECT_EQ(GetDlgItem(top, 99), nullptr);
    // Only the order changes: the two flags make the call ignore the zero position and size. Now b
    // comes before a.
    SetWindowPos(b, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(GetWindow(top, GW_CHILD), b);
    EXPECT_EQ(GetAncestor(a, GA_ROOT), top);
    char name[64];
    // The returned length leaves out the terminator, 4 for Tree.
    EXPECT_EQ(GetClassName(a, name, sizeof name), 4);
    EXPECT_STREQ(name, "Tree");
    EXPECT_EQ(FindWindow("tree", "top"), top); // class and title match without regard to case
    EXPECT_EQ(FindWindow(nullptr, "nope"), nullptr);
    DestroyWindow(top);
}

LRESULT CALLBACK Subclass(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // The previous procedure is kept as a property of the window, so it must be stored before the
    // next message arrives and may be removed only after this procedure has been taken off.
    auto old = reinterpret_cast<WNDPROC>(GetProp(hwnd, "old"));
    if (msg == WM_USER + 1)
        return 100 + CallWindowProc(old, hwnd, msg, wParam, lParam);
    return CallWindowProc(old, hwnd, msg, wParam, lParam);
}

TEST(WindowTest, SubclassingChainsThroughCallWindowProc) {
    MessageLog log("Sub");
    log.answer = 5;
    HWND w = log.Create("w", WS_POPUP, nullptr);
    auto old = reinterpret_cast<WNDPROC>(SetWindowLongPtr(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Subclass)));
    ASSERT_TRUE(old);
    ASSERT_TRUE(SetProp(w, "old", reinterpret_cast<HANDLE>(old)));
    // The original answers 5 and Subclass adds 100, so 105 proves that both ran.
    EXPECT_EQ(SendMessage(w, WM_USER + 1, 0, 0), 105);
    EXPECT_EQ(GetWindowLongPtr(w, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(Subclass));
    // Unsubclass and the original answers alone.
    SetWindowLongPtr(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
    EXPECT_EQ(SendMessage(w, WM_USER + 1, 0, 0), 5);
    // Comes after the original procedure is back in place, because Subclass would otherwise look
    // up a property that is gone. The removed value is returned to the caller.
    EXPECT_EQ(RemoveProp(w, "OLD"), reinterpret_cast<HANDLE>(old)); // property names ignore case
    EXPECT_EQ(GetProp(w, "old"), nullptr);
    DestroyWindow(w);
}

TEST(WindowTest, LongsExtraBytesAndStyleChanges) {
    // 16 extra bytes per window. An 8-byte value at offset 8 fills bytes 8 to 15 exactly, while
    // offset 16 lies just past the end and is refused.
    MessageLog log("Longs", 16);
    HWND w = log.Create("w", WS_POPUP, nullptr);
    // Returns the previous value, which is 0 because the extra bytes start out cleared.
    EXPECT_EQ(SetWindowLongPtr(w, 8, 0x1234567890LL), 0);
    EXPECT_EQ(GetWindowLongPtr(w, 8), 0x1234567890LL);
    EXPECT_EQ(GetWindowLong(w, 16), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX));
    SetWindowLongPtr(w, GWLP_USERDATA, 42);
    EXPECT_EQ(GetWindowLongPtr(w, GWLP_USERDATA), 42);
    log.Take();
    SetWindowLong(w, GWL_STYLE, static_cast<LONG>(WS_POPUP | WS_BORDER));
    EXPECT_EQ(log.Take(), (Log{{"w", WM_STYLECHANGING}, {"w", WM_STYLECHANGED}}));
    // WS_POPUP is the top bit and makes the signed LONG negative, so both sides are compared as
    // unsigned.
    EXPECT_EQ(static_cast<DWORD>(GetWindowLong(w, GWL_STYLE)), static_cast<DWORD>(WS_POPUP | WS_BORDER));
    SetWindowText(w, "Hällo");
    char text[4];
    // The text is six bytes in UTF-8, with two for the second letter. Four bytes of buffer leave
    // room for three and the terminator, so the cut falls right after that letter.
    EXPECT_EQ(GetWindowText(w, text, sizeof text), 3); // cut to the buffer, terminated
    EXPECT_STREQ(text, "H\xc3\xa4");
    // Counts bytes and not letters: 6 for a word of five letters.
    EXPECT_EQ(GetWindowTextLength(w), 6);
    DestroyWindow(w);
}

} // namespace
