// Binding objects to existing windows: subclassing and its undoing, attaching, temporary objects.
#include "tests/platform/mfc/wnd/WndTest.h"

#include <gtest/gtest.h>

#include <typeinfo>

namespace {

using tlx::test::TopWindow;

class EditSpy : public CEdit {
public:
    int preSubclass = 0;
    std::vector<std::string> texts;
    void PreSubclassWindow() override { ++preSubclass; }
    // Default passes the current message on to the procedure the control had before it was
    // subclassed. Without that call the text would be recorded here but never set in the control.
    LRESULT OnSetText(WPARAM, LPARAM l) {
        texts.push_back((LPCSTR)l);
        return Default(); // the edit keeps doing its own work
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(EditSpy, CEdit)
ON_MESSAGE(WM_SETTEXT, OnSetText)
END_MESSAGE_MAP()

TEST(SubclassTest, SubclassedControlSeesItsMessagesAndKeepsItsBehaviour) {
    TopWindow parent;
    // Created through the plain API, so the window starts with no object bound to it, as a control
    // made by a dialog template would.
    HWND edit = ::CreateWindowEx(0, "Edit", "", WS_CHILD | WS_VISIBLE, 0, 0, 80, 20, parent.m_hWnd, (HMENU)(UINT_PTR)12,
                                 nullptr, nullptr);
    ASSERT_NE(edit, nullptr);
    // Kept so the test can check that unsubclassing puts exactly this procedure back.
    LONG_PTR original = ::GetWindowLongPtr(edit, GWLP_WNDPROC);
    EditSpy spy;
    ASSERT_TRUE(spy.SubclassDlgItem(12, &parent));
    EXPECT_EQ(spy.preSubclass, 1);
    EXPECT_EQ(CWnd::FromHandlePermanent(edit), &spy);
    EXPECT_FALSE(EditSpy().SubclassWindow(edit)); // one object per window

    ::SetWindowText(edit, "hello");
    CString text;
    spy.GetWindowText(text);
    EXPECT_EQ(text, "hello");
    // 0 and -1 select the whole text. GetSel returns the start in the low word and the end in the
    // high word, which gives 0 and 5 for "hello".
    spy.SetSel(0, -1);
    EXPECT_EQ(spy.GetSel(), (DWORD)MAKELONG(0, 5));

    // Afterwards the object no longer sees messages: "after" reaches the control but not the list
    // of texts.
    EXPECT_EQ(spy.UnsubclassWindow(), edit);
    EXPECT_EQ(::GetWindowLongPtr(edit, GWLP_WNDPROC), original);
    EXPECT_EQ(CWnd::FromHandlePermanent(edit), nullptr);
    ::SetWindowText(edit, "after");
    EXPECT_EQ(spy.texts, std::vector<std::string>{"hello"});
    EXPECT_FALSE(EditSpy().SubclassDlgItem(99, &parent)); // no such control
}

// Deletes itself after the framework's own WM_NCDESTROY handling.
class SelfDeleting : public CWnd {
public:
    static int alive;
    SelfDeleting() { ++alive; }
    ~SelfDeleting() override { --alive; }
    // The base handler needs a live object to unbind the window, so the delete comes last and
    // nothing may touch a member after it.
    void OnNcDestroy() {
        CWnd::OnNcDestroy();
        delete this;
    }
    DECLARE_MESSAGE_MAP()
};
int SelfDeleting::alive = 0;
BEGIN_MESSAGE_MAP(SelfDeleting, CWnd)
ON_WM_NCDESTROY()
END_MESSAGE_MAP()

TEST(SubclassTest, DestroyingASubclassedWindowReleasesTheObject) {
    // Allocated with new because its WM_NCDESTROY handler deletes it. After the window is
    // destroyed only the saved handle and the static count may be used.
    auto* self = new SelfDeleting;
    ASSERT_TRUE(self->CreateEx(0, nullptr, "s", WS_POPUP, 0, 0, 5, 5, nullptr, nullptr));
    HWND s = self->m_hWnd;
    ::DestroyWindow(s);
    EXPECT_EQ(SelfDeleting::alive, 0);
    EXPECT_EQ(CWnd::FromHandlePermanent(s), nullptr);

    TopWindow parent;
    EditSpy spy;
    // This object does not delete itself, so it outlives its window and its cleared handle can be
    // checked.
    ASSERT_TRUE(spy.Create(WS_VISIBLE, CRect(0, 0, 50, 20), &parent, 3));
    HWND h = spy.m_hWnd;
    ::DestroyWindow(h);
    EXPECT_EQ(spy.m_hWnd, nullptr);
    EXPECT_EQ(CWnd::FromHandlePermanent(h), nullptr);
    // An object going away destroys the window it is bound to.
    HWND h2;
    {
        // The scope ends the object while its parent is still alive, so the window disappears
        // because of the destructor and not along with the parent.
        CButton b;
        ASSERT_TRUE(b.Create("b", WS_VISIBLE, CRect(0, 0, 10, 10), &parent, 4));
        h2 = b.m_hWnd;
    }
    EXPECT_FALSE(::IsWindow(h2));
}

TEST(SubclassTest, TemporaryObjectsLastUntilDeletedAndNeverDestroyTheirWindows) {
    TopWindow parent;
    HWND child = ::CreateWindowEx(0, "Static", "s", WS_CHILD, 0, 0, 10, 10, parent.m_hWnd, (HMENU)5, nullptr, nullptr);
    CWnd* temp = CWnd::FromHandle(child);
    ASSERT_NE(temp, nullptr);
    EXPECT_EQ(temp->m_hWnd, child);
    // A repeated lookup returns the same temporary object, and so does GetDlgItem, until the
    // temporary map is emptied.
    EXPECT_EQ(CWnd::FromHandle(child), temp);
    EXPECT_EQ(parent.GetDlgItem(5), temp);
    EXPECT_EQ(CWnd::FromHandlePermanent(child), nullptr);
    EXPECT_EQ(CWnd::FromHandle(parent.m_hWnd), &parent); // a permanent object comes first
    EXPECT_EQ(CWnd::FromHandle(nullptr), nullptr);
    // The temporary object has the wrapper class of the window's class.
    EXPECT_NE(dynamic_cast<CStatic*>(temp), nullptr);
    // Window class names ignore case, so "EDIT" is given the edit wrapper just as "Edit" would be.
    HWND edit = ::CreateWindowEx(0, "EDIT", "", WS_CHILD, 0, 0, 10, 10, parent.m_hWnd, (HMENU)6, nullptr, nullptr);
    auto* asEdit = dynamic_cast<CEdit*>(parent.GetDlgItem(6));
    ASSERT_NE(asEdit, nullptr);
    asEdit->SetWindowText("typed");
    asEdit->SetSel(1, 3);
    EXPECT_EQ(asEdit->GetSel(), (DWORD)MAKELONG(1, 3));
    // typeid on the dereferenced pointer gives the object's actual class, which shows that the
    // lookup returned the permanent parent object and not a plain wrapper.
    EXPECT_EQ(typeid(*CWnd::FromHandle(parent.m_hWnd)), typeid(TopWindow));
    // Deletes the temporary objects, so temp and asEdit must not be used from here on. The windows
    // stay, and the test goes on with their raw handles.
    CWnd::DeleteTempMap();
    EXPECT_TRUE(::IsWindow(child));
    EXPECT_TRUE(::IsWindow(edit));

    // Attach binds without taking over the procedure; Detach lets go without destroying.
    CWnd attached;
    ASSERT_TRUE(attached.Attach(child));
    EXPECT_EQ(CWnd::FromHandle(child), &attached);
    // The object is still bound to the child, and it can hold only one window at a time. The
    // failed call leaves the first binding in place, as Detach shows.
    EXPECT_FALSE(attached.Attach(parent.m_hWnd));
    EXPECT_EQ(attached.Detach(), child);
    EXPECT_TRUE(::IsWindow(child));
    ASSERT_TRUE(attached.Attach(child));
    // Destroying through an attached object also clears its handle, although its window procedure
    // was never installed in the window.
    EXPECT_TRUE(attached.DestroyWindow());
    EXPECT_EQ(attached.m_hWnd, nullptr);
    EXPECT_FALSE(::IsWindow(child));
}

} // namespace
