// The tree view: items and their relations, expanding, selection with its notifications, mouse and
// keys, and info tips through the tree's own tooltip.
#include "tests/platform/comctl/ParentRecorder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstring>
#include <thread>

namespace {

using namespace tlx::test;

// Drives a real tree view through window messages and simulated input, then checks both its state
// and the notifications its parent records. SetUp builds the same six items before each test, and
// every item's number serves as its lParam and image index, so a recorded note names its item by
// that number. Notes pile up in the parent until Take removes them, so a step that counts notes
// must first clear those left by earlier steps. A test can also set the parent's answer function,
// which stays in force for later messages until it is replaced.
class TreeViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        tree = parent.Child(WC_TREEVIEW, TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_INFOTIP,
                            RECT{0, 0, 200, 200});
        // Disc (1) > Title 1 (2) > Chapter 1 (3), Chapter 2 (4); Disc > Title 2 (5); Extras (6)
        disc = Add(TVI_ROOT, "Disc", 1, TVIS_EXPANDED);
        // Both titles start closed under the open Disc, so four rows show: Disc, Title 1, Title 2,
        // Extras.
        title1 = Add(disc, "Title 1", 2, 0);
        chapter1 = Add(title1, "Chapter 1", 3, 0);
        chapter2 = Add(title1, "Chapter 2", 4, 0);
        title2 = Add(disc, "Title 2", 5, 0);
        extras = Add(TVI_ROOT, "Extras", 6, 0);
        UpdateWindow(parent.hwnd);
        // Building the tree may leave notes behind; dropping them here lets each test count only
        // its own.
        parent.Take();
    }
    HTREEITEM Add(HTREEITEM under, const char* text, LPARAM param, UINT state, HTREEITEM after = TVI_LAST) {
        TVINSERTSTRUCT ins{};
        ins.hParent = under;
        ins.hInsertAfter = after;
        ins.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_STATE | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
        ins.item.pszText = const_cast<LPSTR>(text);
        ins.item.lParam = param;
        ins.item.state = state;
        // With the expanded bit in the mask, a state of 0 explicitly means closed.
        ins.item.stateMask = TVIS_EXPANDED;
        ins.item.iImage = ins.item.iSelectedImage = static_cast<int>(param);
        return reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&ins)));
    }
    // Null comes back when there is no such relation. Questions about the whole tree, such as root
    // or caret, pass null as the starting item.
    HTREEITEM Next(UINT code, HTREEITEM from) {
        return reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(from)));
    }
    HTREEITEM Selected() { return Next(TVGN_CARET, nullptr); }
    // TRUE asks for the text alone, not the whole row, in client coordinates. The item must be on
    // show, because the message's result is not checked.
    RECT LabelRect(HTREEITEM i) {
        RECT r{};
        std::memcpy(&r, &i, sizeof i); // the message finds the item in the rectangle's first bytes
        SendMessage(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r));
        return r;
    }
    UINT State(HTREEITEM i) {
        TVITEM it{};
        it.mask = TVIF_STATE;
        it.hItem = i;
        // The low byte holds the selected and expanded flags that the tests look at.
        it.stateMask = 0xFF;
        SendMessage(tree, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&it));
        return it.state;
    }

    ParentRecorder parent;
    HWND tree = nullptr;
    // Filled by SetUp. Deleting an item does not clear its handle here, which the first test uses
    // to ask about a deleted chapter.
    HTREEITEM disc, title1, chapter1, chapter2, title2, extras;
};

TEST_F(TreeViewTest, ItemsKnowTheirRelations) {
    struct Case {
        UINT code;
        HTREEITEM from;
        HTREEITEM expected;
    };
    const Case cases[] = {
        {TVGN_ROOT, nullptr, disc},
        {TVGN_CHILD, disc, title1},
        {TVGN_NEXT, title1, title2},
        {TVGN_PREVIOUS, title2, title1},
        {TVGN_NEXT, title2, nullptr},
        {TVGN_PARENT, chapter2, title1},
        {TVGN_PARENT, disc, nullptr},
        {TVGN_NEXT, disc, extras},
        {TVGN_FIRSTVISIBLE, nullptr, disc},
        {TVGN_NEXTVISIBLE, title1, title2}, // Title 1 is collapsed: its chapters are not visible
        {TVGN_LASTVISIBLE, nullptr, extras},
        {TVGN_PREVIOUSVISIBLE, extras, title2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Next(c.code, c.from), c.expected) << c.code;
    // The count takes in the two chapters hidden under the closed Title 1.
    EXPECT_EQ(SendMessage(tree, TVM_GETCOUNT, 0, 0), 6);
    TVITEM it{};
    char text[32] = "";
    it.mask = TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE | TVIF_CHILDREN;
    it.hItem = title1;
    it.pszText = text;
    // The size includes the terminating null, and the tree copies the text into this buffer.
    it.cchTextMax = sizeof text;
    ASSERT_TRUE(SendMessage(tree, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&it)));
    EXPECT_STREQ(text, "Title 1");
    EXPECT_EQ(it.lParam, 2);
    EXPECT_EQ(it.iImage, 2);
    // This is a yes or no flag, not a count: Title 1 has two chapters and still answers 1.
    EXPECT_EQ(it.cChildren, 1);
    // Sorted and first insertion.
    HTREEITEM a = Add(title2, "b", 7, 0, TVI_SORT);
    // "b" went in alone, "a" sorts before it, and "z" is then put first regardless of sorting. The
    // order is z, a, b, which is c, b, a by handle.
    HTREEITEM b = Add(title2, "a", 8, 0, TVI_SORT);
    HTREEITEM c = Add(title2, "z", 9, 0, TVI_FIRST);
    EXPECT_EQ(Next(TVGN_CHILD, title2), c);
    EXPECT_EQ(Next(TVGN_NEXT, c), b);
    EXPECT_EQ(Next(TVGN_NEXT, b), a);
    // Deleting a branch tells the parent about each item, and their handles stop working.
    parent.Take();
    ASSERT_TRUE(SendMessage(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(title1)));
    std::vector<Note> gone = parent.Take({TVN_DELETEITEM});
    ASSERT_EQ(gone.size(), 3u);
    EXPECT_EQ(gone.back().olds, 2u); // the branch itself last, after its children
    it.hItem = chapter1;
    EXPECT_FALSE(SendMessage(tree, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&it)));
    // Six at the start, three added under Title 2, three deleted with Title 1: six again.
    EXPECT_EQ(SendMessage(tree, TVM_GETCOUNT, 0, 0), 6);
}

TEST_F(TreeViewTest, SelectionAndExpansionNotifyInOrder) {
    const std::vector<UINT> codes{TVN_SELCHANGING, TVN_SELCHANGED, TVN_ITEMEXPANDING, TVN_ITEMEXPANDED};
    // Selecting a hidden chapter opens its title first.
    ASSERT_TRUE(SendMessage(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(chapter2)));
    // Filtering to these four codes keeps other notifications from shifting the positions checked
    // below.
    std::vector<Note> n = parent.Take(codes);
    ASSERT_EQ(n.size(), 4u);
    EXPECT_EQ(n[0], (Note{TVN_SELCHANGING, TVC_UNKNOWN, 0, 4, 0}));
    // The expansion falls between the two selection notes: the parent is asked about the change
    // first, the title (2) opens, and only then is chapter 4 reported as selected.
    EXPECT_EQ(n[1], (Note{TVN_ITEMEXPANDING, TVE_EXPAND, 0, 2, 0}));
    EXPECT_EQ(n[2], (Note{TVN_ITEMEXPANDED, TVE_EXPAND, 0, 2, 0}));
    EXPECT_EQ(n[3], (Note{TVN_SELCHANGED, TVC_UNKNOWN, 0, 4, 0}));
    EXPECT_TRUE(State(title1) & TVIS_EXPANDED);
    EXPECT_TRUE(State(chapter2) & TVIS_SELECTED);
    // A parent that refuses the change keeps the selection.
    parent.answer = [](NMHDR* nm, LRESULT* r) {
        *r = TRUE;
        // A TRUE result for TVN_SELCHANGING forbids the change; for other codes the function
        // returns false, so the refusal is limited to this one.
        return nm->code == TVN_SELCHANGING;
    };
    EXPECT_FALSE(SendMessage(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(extras)));
    EXPECT_EQ(Selected(), chapter2);
    // Without this reset the refusal would still be in place when the collapse below has to move
    // the selection.
    parent.answer = nullptr;
    // Collapsing the title moves the selection up to it.
    parent.Take();
    EXPECT_TRUE(SendMessage(tree, TVM_EXPAND, TVE_COLLAPSE, reinterpret_cast<LPARAM>(title1)));
    EXPECT_EQ(Selected(), title1);
    EXPECT_FALSE(SendMessage(tree, TVM_EXPAND, TVE_COLLAPSE, reinterpret_cast<LPARAM>(title1))); // no change
    EXPECT_FALSE(SendMessage(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(extras)));   // no children
}

TEST_F(TreeViewTest, MouseAndKeysSelectAndExpand) {
    const std::vector<UINT> codes{TVN_SELCHANGED, TVN_ITEMEXPANDED};
    // A click on the label selects by mouse; a click on the button opens the branch.
    RECT label = LabelRect(title1);
    // No SetFocus comes before the keys further down; a click is what gives a tree view the focus.
    Click(tree, POINT{label.left + 5, (label.top + label.bottom) / 2});
    std::vector<Note> n = parent.Take(codes);
    ASSERT_EQ(n.size(), 1u);
    EXPECT_EQ(n[0], (Note{TVN_SELCHANGED, TVC_BYMOUSE, 0, 2, 0}));
    int indent = static_cast<int>(SendMessage(tree, TVM_GETINDENT, 0, 0));
    // The button lies left of the label, within one indent. With an indent of 20 the click lands
    // 10 + 4 = 14 pixels left of the text.
    Click(tree, POINT{label.left - indent / 2 - 2 - 2, (label.top + label.bottom) / 2});
    n = parent.Take(codes);
    // Selection changes are in the filter too, so a single note shows that the button opened the
    // branch without reporting a selection.
    ASSERT_EQ(n.size(), 1u);
    EXPECT_EQ(n[0].code, static_cast<UINT>(TVN_ITEMEXPANDED));
    struct Case {
        UINT vk;
        HTREEITEM selected;
        bool title1Open;
    };
    const Case keys[] = {
        {VK_DOWN, chapter1, true}, {VK_DOWN, chapter2, true},    {VK_LEFT, title1, true}, {VK_LEFT, title1, false},
        {VK_LEFT, disc, false},    {VK_END, extras, false},      {VK_HOME, disc, false},  {VK_RIGHT, title1, false},
        {VK_RIGHT, title1, true},  {VK_SUBTRACT, title1, false},
    };
    // Each row starts from the state the previous one left, so their order matters. Left goes from
    // a chapter to its title, then closes the title, then goes to Disc; Right on the open Disc
    // goes to its first child and, pressed again, opens it. Subtract closes without moving the
    // selection.
    for (const Case& k : keys) {
        tlx::user::InputKey(k.vk, true);
        tlx::user::InputKey(k.vk, false);
        Pump();
        EXPECT_EQ(Selected(), k.selected) << k.vk;
        EXPECT_EQ((State(title1) & TVIS_EXPANDED) != 0, k.title1Open) << k.vk;
    }
    std::vector<Note> sel = parent.Take({TVN_SELCHANGED});
    ASSERT_FALSE(sel.empty());
    // The click's notes were taken earlier, so the first one here belongs to the first Down key.
    EXPECT_EQ(sel.front().item, TVC_BYKEYBOARD);
}

TEST_F(TreeViewTest, TypedInitialsSelectTheNextShownItemOfThatInitial) {
    SetFocus(tree);
    struct Case {
        char typed;
        HTREEITEM selected;
    };
    // Shown: Disc, Title 1, Title 2, Extras (Title 1's chapters are folded away).
    const Case typed[] = {{'t', title1}, {'T', title2}, {'t', title1}, {'e', extras},
                          {'d', disc},   {'x', disc},   {'c', disc}};
    // The search starts after the selected item and wraps: the third "t" passes Extras and Disc to
    // reach Title 1 again. Nothing shown starts with "x", and the chapters are hidden from "c", so
    // both leave Disc selected.
    for (const Case& c : typed) {
        // Letter keys have the capital's code, so "t" and "T" press the same key and differ only
        // in the character sent. The cast matters because toupper is undefined for negative
        // values.
        const UINT vk = UINT(std::toupper(static_cast<unsigned char>(c.typed)));
        tlx::user::InputKey(vk, true, char32_t(c.typed));
        tlx::user::InputKey(vk, false);
        Pump();
        EXPECT_EQ(Selected(), c.selected) << c.typed;
    }
    std::vector<Note> sel = parent.Take({TVN_SELCHANGED});
    ASSERT_FALSE(sel.empty());
    // The last change is the one to Disc, since "x" and "c" select nothing new.
    EXPECT_EQ(sel.back().item, TVC_BYKEYBOARD);
}

// Typing a whole name fast finds it (a folder browser's type-ahead); a character that spells no
// shown name begins a new search.
TEST_F(TreeViewTest, AWholeNameTypedFastSelectsThatName) {
    SetFocus(tree);
    SendMessage(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(disc));
    struct Case {
        const char* typed;
        HTREEITEM selected;
    };
    const Case cases[] = {{"title 2", title2}, {"E", extras}, {"ti", title1}};
    // No pause separates the cases, so typed text carries over. "title " fits both titles and the
    // "2" decides; "E" then continues no shown name and starts afresh, as does the "t" of "ti".
    for (const Case& c : cases) {
        for (const char* p = c.typed; *p; ++p) {
            const UINT vk = *p == ' ' ? VK_SPACE : UINT(std::toupper(static_cast<unsigned char>(*p)));
            tlx::user::InputKey(vk, true, char32_t(*p));
            tlx::user::InputKey(vk, false);
        }
        // The whole name is queued before any of it is handled, so its characters arrive as one
        // quick series.
        Pump();
        EXPECT_EQ(Selected(), c.selected) << c.typed;
    }
}

TEST_F(TreeViewTest, HoveringAnItemShowsTheParentsInfoTip) {
    HWND tips = reinterpret_cast<HWND>(SendMessage(tree, TVM_GETTOOLTIPS, 0, 0));
    ASSERT_TRUE(IsWindow(tips));
    // With no initial delay the tip can appear during a single Pump, without waiting.
    SendMessage(tips, TTM_SETDELAYTIME, TTDT_INITIAL, 0);
    parent.answer = [](NMHDR* nm, LRESULT*) {
        if (nm->code == TVN_GETINFOTIP) {
            auto* tip = reinterpret_cast<NMTVGETINFOTIP*>(nm);
            // The text goes into the buffer the notification supplies, cut to its size; the number
            // is the item's lParam, so one function serves every item.
            snprintf(tip->pszText, tip->cchTextMax, "Item %d", static_cast<int>(tip->lParam));
        }
        return false;
    };
    RECT label = LabelRect(title2);
    POINT at = ScreenOf(tree, POINT{label.left + 4, (label.top + label.bottom) / 2});
    tlx::user::InputMouseMove(at);
    Pump();
    std::vector<Note> tip = parent.Take({TVN_GETINFOTIP});
    ASSERT_EQ(tip.size(), 1u);
    EXPECT_EQ(tip[0].news, 5u);
    ASSERT_TRUE(IsWindowVisible(tips));
    char text[32] = "";
    GetWindowText(tips, text, sizeof text);
    EXPECT_STREQ(text, "Item 5");
    RECT tr;
    GetWindowRect(tips, &tr);
    EXPECT_GT(tr.top, at.y); // below the pointer
    // A press hides it; another item shows its own tip.
    tlx::user::InputMouseButton(tlx::user::MouseButton::Left, true, at);
    tlx::user::InputMouseButton(tlx::user::MouseButton::Left, false, at);
    Pump();
    EXPECT_FALSE(IsWindowVisible(tips));
    // Extras is on another row, so moving there leaves Title 2 and makes the tree ask for a new
    // text.
    label = LabelRect(extras);
    tlx::user::InputMouseMove(ScreenOf(tree, POINT{label.left + 4, (label.top + label.bottom) / 2}));
    Pump();
    GetWindowText(tips, text, sizeof text);
    EXPECT_TRUE(IsWindowVisible(tips));
    EXPECT_STREQ(text, "Item 6");
}

} // namespace
