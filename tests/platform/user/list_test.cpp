// List box and combo box messages answer with the documented results, errors included.
#include "platform/user/Controls.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Run() turns this value into a check that the answer is not -1, which is both LB_ERR and CB_ERR.
constexpr LRESULT kNotError = -12345; // any answer but LB_ERR / CB_ERR: the success value is not documented

// One message and the answer it must give. Where a message takes a number in lParam, the number is
// cast to the pointer type, as with 0x1234; such a value must never be read as a string.
struct Step {
    UINT msg;
    WPARAM wParam;
    const char* text; // lParam as a string, or null for 0
    LRESULT expected;
};

// Gives each test a fresh hidden host window, and with it list and combo boxes that start empty.
class ListFixture : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASS wc{};
        wc.lpfnWndProc = DefWindowProc;
        wc.lpszClassName = "ListHost";
        RegisterClass(&wc);
        parent_ = CreateWindowEx(0, "ListHost", "", WS_POPUP, 0, 0, 300, 300, nullptr, nullptr, nullptr, nullptr);
    }
    // The host is destroyed before its class is unregistered, as that fails while a window of the
    // class exists. The controls go with their parent.
    void TearDown() override {
        DestroyWindow(parent_);
        UnregisterClass("ListHost", nullptr);
    }
    HWND Make(const char* cls, DWORD style) {
        return CreateWindowEx(0, cls, "", WS_CHILD | WS_VISIBLE | style, 0, 0, 120, 100, parent_,
                              reinterpret_cast<HMENU>(1), nullptr, nullptr);
    }
    // Sends the steps in order to one control, so each expected answer depends on the steps before
    // it; adding or moving one can change those that follow. A mismatch does not stop the run, and
    // the step number, counted from 0, shows where the answers first went wrong.
    void Run(HWND h, const std::vector<Step>& steps) {
        int n = 0;
        for (const Step& s : steps) {
            LPARAM lp = reinterpret_cast<LPARAM>(s.text);
            LRESULT r = SendMessage(h, s.msg, s.wParam, lp);
            if (s.expected == kNotError)
                EXPECT_NE(r, LB_ERR) << "step " << n << " message 0x" << std::hex << s.msg;
            else
                EXPECT_EQ(r, s.expected) << "step " << n << " message 0x" << std::hex << s.msg;
            ++n;
        }
    }
    HWND parent_ = nullptr;
};

TEST_F(ListFixture, ListBoxAnswersAsDocumented) {
    HWND list = Make("ListBox", LBS_SORT);
    // The same -1 means "append" when inserting, "search from the start" when finding and "no
    // selection" for LB_SETCURSEL.
    const WPARAM none = static_cast<WPARAM>(-1);
    // After the inserts the list holds Alpha, charlie, delta, zulu at 0 to 3, which the later
    // indexes refer to. A search after index 1 tries 2 and 3, then wraps through 0 back to 1.
    // Deleting Alpha moves charlie from 1 to 0 with its item data, so 0x1234 is then found at 0,
    // and index 3 no longer exists.
    Run(list, {
                  {LB_GETCURSEL, 0, nullptr, LB_ERR},
                  {LB_ADDSTRING, 0, "delta", 0},
                  {LB_ADDSTRING, 0, "Alpha", 0}, // sorted without regard to case
                  {LB_ADDSTRING, 0, "charlie", 1},
                  {LB_INSERTSTRING, none, "zulu", 3}, // -1 appends, even in a sorted list
                  {LB_INSERTSTRING, 9, "x", LB_ERR},
                  {LB_GETCOUNT, 0, nullptr, 4},
                  {LB_GETTEXTLEN, 1, nullptr, 7},
                  {LB_GETTEXTLEN, 4, nullptr, LB_ERR},
                  {LB_FINDSTRING, none, "CH", 1}, // prefix, without regard to case
                  {LB_FINDSTRING, 1, "ch", 1},    // starts after the index and wraps round
                  {LB_FINDSTRINGEXACT, none, "delt", LB_ERR},
                  {LB_FINDSTRINGEXACT, none, "DELTA", 2},
                  {LB_SELECTSTRING, none, "d", 2},
                  {LB_GETCURSEL, 0, nullptr, 2},
                  {LB_SETCURSEL, 7, nullptr, LB_ERR},
                  {LB_SETCURSEL, none, nullptr, LB_ERR}, // clears the selection and still answers LB_ERR
                  {LB_GETCURSEL, 0, nullptr, LB_ERR},
                  {LB_SETSEL, TRUE, nullptr, LB_ERR}, // single selection
                  {LB_SETITEMDATA, 1, reinterpret_cast<const char*>(0x1234), kNotError},
                  {LB_GETITEMDATA, 1, nullptr, 0x1234},
                  {LB_GETITEMDATA, 8, nullptr, LB_ERR},
                  {LB_DELETESTRING, 0, nullptr, 3}, // the count left
                  {LB_DELETESTRING, 3, nullptr, LB_ERR},
                  {LB_GETITEMDATA, 0, nullptr, 0x1234},
              });
    char text[16] = {};
    // The answer is the length without the terminator, 7 for "charlie", which is first now that
    // Alpha is gone.
    EXPECT_EQ(SendMessage(list, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(text)), 7);
    EXPECT_STREQ(text, "charlie");
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    EXPECT_EQ(SendMessage(list, LB_GETCOUNT, 0, 0), 0);

    HWND multi = Make("ListBox", LBS_EXTENDEDSEL);
    // LB_SETSEL takes the new state in wParam and the index in lParam. All three items are
    // selected, then item 1 is cleared, which leaves 0 and 2.
    Run(multi, {
                   {LB_ADDSTRING, 0, "a", 0},
                   {LB_ADDSTRING, 0, "b", 1},
                   {LB_ADDSTRING, 0, "c", 2},
                   {LB_SETSEL, TRUE, reinterpret_cast<const char*>(-1), 0}, // every item
                   {LB_GETSELCOUNT, 0, nullptr, 3},
                   {LB_SETSEL, FALSE, reinterpret_cast<const char*>(1), 0},
                   {LB_GETSEL, 1, nullptr, 0},
                   {LB_GETSEL, 2, nullptr, 1},
                   {LB_GETSEL, 5, nullptr, LB_ERR},
                   {LB_GETSELCOUNT, 0, nullptr, 2},
               });
    // Filled with -1, which is no valid index, so an entry the control did not write cannot pass
    // for item 0.
    int items[4] = {-1, -1, -1, -1};
    // The 4 is the room in the array; the answer is how many indexes were written.
    EXPECT_EQ(SendMessage(multi, LB_GETSELITEMS, 4, reinterpret_cast<LPARAM>(items)), 2);
    EXPECT_EQ(items[0], 0);
    EXPECT_EQ(items[1], 2);
    // A list without multiple selection answers with an error, not with a count of 0.
    EXPECT_EQ(SendMessage(list, LB_GETSELCOUNT, 0, 0), LB_ERR); // single selection
}

TEST_F(ListFixture, ComboBoxAnswersAsDocumented) {
    HWND combo = Make("ComboBox", CBS_DROPDOWNLIST);
    const WPARAM none = static_cast<WPARAM>(-1);
    // Without a sort style, added strings go to the end. Inserting DV at 0 gives DV, MPEG-1,
    // MPEG-2, so the search for "mpeg-2" selects 2. Deleting DV then moves that item, and the
    // selection with it, to 1; the failed delete of index 7 changes nothing.
    Run(combo, {
                   {CB_GETCURSEL, 0, nullptr, CB_ERR},
                   {CB_ADDSTRING, 0, "MPEG-1", 0},
                   {CB_ADDSTRING, 0, "MPEG-2", 1},
                   {CB_INSERTSTRING, 0, "DV", 0},
                   {CB_GETCOUNT, 0, nullptr, 3},
                   {CB_GETLBTEXTLEN, 2, nullptr, 6},
                   {CB_GETLBTEXTLEN, 3, nullptr, CB_ERR},
                   {CB_SETCURSEL, 1, nullptr, 1},
                   {CB_GETCURSEL, 0, nullptr, 1},
                   {CB_SETCURSEL, 5, nullptr, CB_ERR},
                   {CB_GETCURSEL, 0, nullptr, CB_ERR}, // an index out of range clears the selection
                   {CB_SELECTSTRING, none, "mpeg-2", 2},
                   {CB_GETCURSEL, 0, nullptr, 2},
                   {CB_SELECTSTRING, none, "AVI", CB_ERR},
                   {CB_GETCURSEL, 0, nullptr, 2}, // a failed search keeps the selection
                   {CB_FINDSTRINGEXACT, none, "mpeg-1", 1},
                   {CB_SETITEMDATA, 2, reinterpret_cast<const char*>(77), kNotError},
                   {CB_GETITEMDATA, 2, nullptr, 77},
                   {CB_GETITEMDATA, 9, nullptr, CB_ERR},
                   {CB_GETDROPPEDSTATE, 0, nullptr, FALSE},
                   {CB_DELETESTRING, 0, nullptr, 2},
                   {CB_DELETESTRING, 7, nullptr, CB_ERR},
                   {CB_GETCURSEL, 0, nullptr, 1}, // the selection moves with its item
               });
    char text[16] = {};
    EXPECT_EQ(SendMessage(combo, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(text)), 6);
    EXPECT_STREQ(text, "MPEG-2");
    EXPECT_EQ(SendMessage(combo, CB_GETLBTEXT, 5, reinterpret_cast<LPARAM>(text)), CB_ERR);
    // A drop-down list has no edit field, so its window text is that of the selected item.
    GetWindowText(combo, text, sizeof text);
    EXPECT_STREQ(text, "MPEG-2");
    // Clearing the content has to drop the selection too, or it would point at an item that is
    // gone.
    SendMessage(combo, CB_RESETCONTENT, 0, 0);
    EXPECT_EQ(SendMessage(combo, CB_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), CB_ERR);
}

} // namespace
