// A parent window for control tests: records the notifications its children send (WM_NOTIFY with the
// fields that matter, WM_HSCROLL/WM_VSCROLL), and lets a test answer them.
#pragma once

#include "platform/comctl/CommCtrl.h"
#include "platform/user/Display.h"

#include <functional>
#include <string>
#include <vector>

namespace tlx::test {

// One notification reduced to plain numbers, so that a test can compare whole lists. What item and
// sub hold depends on the control and the code; Proc decides it.
struct Note {
    UINT code = 0;       // notification code, or WM_HSCROLL/WM_VSCROLL
    int item = 0;        // iItem, iFrom, or the scroll code
    int sub = 0;         // iSubItem, iTo, or the scroll position
    UINT news = 0;       // uNewState
    UINT olds = 0;       // uOldState
    HWND from = nullptr; // not compared
    // Leaves out the sender, so expected notes can be written without a window handle.
    bool operator==(const Note& o) const {
        return code == o.code && item == o.item && sub == o.sub && news == o.news && olds == o.olds;
    }
};

inline std::string ToString(const Note& n) {
    // Notification codes are small negative numbers held in an unsigned type, so the cast prints
    // LVN_ITEMCHANGED as -101 and not as a value above four billion.
    return std::to_string(static_cast<int>(n.code)) + "(" + std::to_string(n.item) + "," + std::to_string(n.sub) + "," +
           std::to_string(n.news) + "," + std::to_string(n.olds) + ")";
}

// Only one may exist at a time: the window procedure is static and finds its object through
// current_, which a second instance would take over and then null.
class ParentRecorder {
public:
    ParentRecorder(int width = 400, int height = 300) {
        InitCommonControls();
        WNDCLASSEX wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = Proc;
        wc.lpszClassName = "ComctlTestParent";
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        wc.style = CS_DBLCLKS;
        RegisterClassEx(&wc);
        // Set before the window is created, because CreateWindowEx already sends messages to Proc.
        current_ = this;
        // A popup without border or caption has a client area as large as the window, so width and
        // height are the room the children get.
        hwnd = CreateWindowEx(0, "ComctlTestParent", "parent", WS_POPUP | WS_VISIBLE, 50, 50, width, height, nullptr,
                              nullptr, nullptr, nullptr);
    }
    ~ParentRecorder() {
        // The window goes first, while current_ and the members are still valid, since children
        // may notify during their destruction. The class can be unregistered only once no window
        // uses it.
        DestroyWindow(hwnd);
        UnregisterClass("ComctlTestParent", nullptr);
        current_ = nullptr;
    }
    // A copy would destroy the same window twice, and current_ would still point at the first
    // object.
    ParentRecorder(const ParentRecorder&) = delete;
    ParentRecorder& operator=(const ParentRecorder&) = delete;

    // The rectangle is given by its edges and turned into a size here. For a child window the menu
    // argument carries the control's id.
    HWND Child(const char* cls, DWORD style, RECT r, int id = 1, DWORD exStyle = 0) const {
        return CreateWindowEx(exStyle, cls, "", WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                              r.bottom - r.top, hwnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr,
                              nullptr);
    }

    // Notifications kept, filtered by code (all when empty), and cleared.
    std::vector<Note> Take(std::vector<UINT> codes = {}) {
        std::vector<Note> out;
        for (const Note& n : notes)
            if (codes.empty() || std::find(codes.begin(), codes.end(), n.code) != codes.end())
                out.push_back(n);
        // Drops the whole record, including notes the filter left out, so a second Take cannot
        // fetch those.
        notes.clear();
        return out;
    }

    HWND hwnd = nullptr;
    std::vector<Note> notes;
    // Answers WM_NOTIFY; returning false leaves the answer 0.
    std::function<bool(NMHDR*, LRESULT*)> answer;
    // Both come with painting, so their number depends on how often a control is redrawn. Being
    // ignored affects the record only; answer still gets them.
    std::vector<UINT> ignored{NM_CUSTOMDRAW, LVN_GETDISPINFO}; // not recorded unless a test clears this

private:
    static LRESULT CALLBACK Proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
        ParentRecorder* self = current_;
        if (!self)
            return DefWindowProc(h, msg, w, l);
        if (msg == WM_NOTIFY) {
            auto* nm = reinterpret_cast<NMHDR*>(l);
            Note n{nm->code, 0, 0, 0, 0, nm->hwndFrom};
            // The structure behind the pointer depends on the sender's class as well as on the
            // code, so the class name selects the cast.
            char cls[64] = "";
            GetClassName(nm->hwndFrom, cls, sizeof cls);
            if (nm->code == NM_CUSTOMDRAW) {
                auto* cd = reinterpret_cast<NMCUSTOMDRAW*>(l);
                n.item = static_cast<int>(cd->dwItemSpec);
                n.news = cd->dwDrawStage;
            }
            if (std::string(cls) == WC_LISTVIEW) {
                if (nm->code == LVN_ODCACHEHINT) {
                    auto* hint = reinterpret_cast<NMLVCACHEHINT*>(l);
                    n.item = hint->iFrom;
                    n.sub = hint->iTo;
                } else if (nm->code == LVN_ODSTATECHANGED) {
                    auto* od = reinterpret_cast<NMLVODSTATECHANGE*>(l);
                    n = Note{nm->code, od->iFrom, od->iTo, od->uNewState, od->uOldState, nm->hwndFrom};
                } else if (nm->code == LVN_GETDISPINFO) {
                    auto* di = reinterpret_cast<NMLVDISPINFO*>(l);
                    n.item = di->item.iItem;
                    n.sub = di->item.iSubItem;
                } else if (nm->code == NM_CUSTOMDRAW) {
                    n.sub = reinterpret_cast<NMLVCUSTOMDRAW*>(l)->iSubItem;
                } else if (nm->code == LVN_KEYDOWN) {
                    n.item = reinterpret_cast<NMLVKEYDOWN*>(l)->wVKey;
                } else if (nm->code != NM_SETFOCUS && nm->code != NM_KILLFOCUS && nm->code != NM_RETURN) {
                    auto* lv = reinterpret_cast<NMLISTVIEW*>(l);
                    n = Note{nm->code, lv->iItem, lv->iSubItem, lv->uNewState, lv->uOldState, nm->hwndFrom};
                }
            }
            if (std::string(cls) == WC_TREEVIEW && nm->code != NM_CUSTOMDRAW) {
                // Tree notifications: the action, and the parameters of the new and old items.
                if (nm->code == TVN_GETINFOTIP) {
                    n.news = static_cast<UINT>(reinterpret_cast<NMTVGETINFOTIP*>(l)->lParam);
                } else if (nm->code != NM_CLICK && nm->code != NM_DBLCLK && nm->code != NM_RCLICK &&
                           nm->code != NM_SETFOCUS && nm->code != NM_KILLFOCUS && nm->code != NM_RETURN &&
                           nm->code != TVN_KEYDOWN && nm->code != TVN_GETDISPINFO) {
                    auto* tv = reinterpret_cast<NMTREEVIEW*>(l);
                    // Item handles cannot be known in advance, so a tree item is recorded by the
                    // parameter the test gave it.
                    n.item = static_cast<int>(tv->action);
                    n.news = static_cast<UINT>(tv->itemNew.lParam);
                    n.olds = static_cast<UINT>(tv->itemOld.lParam);
                }
            }
            if (std::string(cls) == TOOLTIPS_CLASS)
                n.item = static_cast<int>(nm->idFrom);
            if (std::string(cls) == WC_HEADER) {
                auto* hn = reinterpret_cast<NMHEADER*>(l);
                n.item = hn->iItem;
                // pitem may be null, and its fields count only if the mask names them. With both
                // bits set the order replaces the width.
                if (hn->pitem && (hn->pitem->mask & HDI_WIDTH))
                    n.sub = hn->pitem->cxy;
                if (hn->pitem && (hn->pitem->mask & HDI_ORDER))
                    n.sub = hn->pitem->iOrder;
            }
            // Recorded before the answer runs, so notes stay in order of arrival even if the
            // answer makes a control send further ones.
            if (std::find(self->ignored.begin(), self->ignored.end(), nm->code) == self->ignored.end())
                self->notes.push_back(n);
            LRESULT r = 0;
            if (self->answer && self->answer(nm, &r))
                return r;
            return 0;
        }
        if (msg == WM_HSCROLL || msg == WM_VSCROLL) {
            // The position is a signed 16-bit value: without the cast to short, -1 would be
            // recorded as 65535.
            self->notes.push_back(Note{msg, LOWORD(w), static_cast<short>(HIWORD(w)), 0, 0, reinterpret_cast<HWND>(l)});
            return 0;
        }
        return DefWindowProc(h, msg, w, l);
    }
    static inline ParentRecorder* current_ = nullptr;
};

// Handles what is waiting and returns as soon as the queue is empty, so it never blocks a test.
inline void Pump() {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
}

// Client point of a window to screen point.
inline POINT ScreenOf(HWND h, POINT p) {
    // Changes the by-value copy, so the caller's point stays in client coordinates.
    ClientToScreen(h, &p);
    return p;
}

inline void Click(HWND h, POINT client, bool dbl = false) {
    POINT s = ScreenOf(h, client);
    tlx::user::InputMouseMove(s);
    tlx::user::InputMouseButton(tlx::user::MouseButton::Left, true, s);
    tlx::user::InputMouseButton(tlx::user::MouseButton::Left, false, s);
    // The second press follows at once and on the same spot, which is what makes it count as a
    // double click.
    if (dbl) {
        tlx::user::InputMouseButton(tlx::user::MouseButton::Left, true, s);
        tlx::user::InputMouseButton(tlx::user::MouseButton::Left, false, s);
    }
    Pump();
}

inline void Drag(HWND h, POINT from, POINT to) {
    // Both points are converted before the button goes down, because the window may move during
    // the drag and a later conversion would shift the target.
    POINT a = ScreenOf(h, from), b = ScreenOf(h, to);
    tlx::user::InputMouseMove(a);
    tlx::user::InputMouseButton(tlx::user::MouseButton::Left, true, a);
    Pump();
    // Stopping halfway, at 60 for a drag from 10 to 110, and pumping after each step gives the
    // control two separate moves with the button held, not a single jump.
    POINT mid{(a.x + b.x) / 2, (a.y + b.y) / 2};
    tlx::user::InputMouseMove(mid);
    Pump();
    tlx::user::InputMouseMove(b);
    Pump();
    tlx::user::InputMouseButton(tlx::user::MouseButton::Left, false, b);
    Pump();
}

} // namespace tlx::test
