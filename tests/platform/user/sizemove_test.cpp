// Moving windows by their caption and sizing them by their frame with the mouse: the rectangle that follows
// the pointer, the window's say over it (WM_MOVING, WM_SIZING, WM_GETMINMAXINFO), the ways the drag ends and
// the messages around it.
#include "platform/user/Display.h"
#include "platform/user/User.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <vector>

// Rectangles compared and shown whole.
static bool operator==(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
static void PrintTo(const RECT& r, std::ostream* out) {
    *out << "{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}";
}

namespace {

using namespace tlx::user;

constexpr RECT kStart{200, 200, 500, 400};
constexpr DWORD kSizable = WS_POPUP | WS_CAPTION | WS_THICKFRAME | WS_VISIBLE;

struct Seen {
    UINT msg;
    WPARAM wParam;
    RECT rect; // the proposal of WM_MOVING / WM_SIZING, the window's place at WM_WINDOWPOSCHANGED
};

// What the test window does beyond the default handling.
struct Behaviour {
    std::function<void(UINT msg, WPARAM edge, RECT* proposal)> adjust; // WM_MOVING / WM_SIZING
    POINT minTrack{0, 0};                                              // WM_GETMINMAXINFO, when set
    POINT maxTrack{0, 0};
    bool skinned = false; // the client area is a caption, but for its top-left corner
};

Behaviour g_behaviour;
std::vector<Seen> g_seen;

bool Watched(UINT msg) {
    switch (msg) {
    case WM_NCLBUTTONDOWN:
    case WM_LBUTTONDOWN:
    case WM_SYSCOMMAND:
    case WM_ENTERSIZEMOVE:
    case WM_EXITSIZEMOVE:
    case WM_GETMINMAXINFO:
    case WM_MOVING:
    case WM_SIZING:
    case WM_WINDOWPOSCHANGED:
    case WM_SIZE:
    case WM_CAPTURECHANGED:
        return true;
    }
    return false;
}

LRESULT CALLBACK TargetProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCHITTEST && g_behaviour.skinned) {
        POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ScreenToClient(h, &pt);
        RECT client;
        GetClientRect(h, &client);
        if (pt.x >= 0 && pt.y >= 0 && pt.x < client.right && pt.y < client.bottom)
            return pt.x < 40 && pt.y < 40 ? HTCLIENT : HTCAPTION;
    }
    if (msg == WM_GETMINMAXINFO && g_behaviour.minTrack.x) {
        auto* mmi = reinterpret_cast<MINMAXINFO*>(lParam);
        mmi->ptMinTrackSize = g_behaviour.minTrack;
        mmi->ptMaxTrackSize = g_behaviour.maxTrack;
    }
    if ((msg == WM_MOVING || msg == WM_SIZING) && g_behaviour.adjust)
        g_behaviour.adjust(msg, wParam, reinterpret_cast<RECT*>(lParam));
    if (Watched(msg)) {
        RECT r{};
        if (msg == WM_MOVING || msg == WM_SIZING)
            r = *reinterpret_cast<RECT*>(lParam);
        else
            GetWindowRect(h, &r);
        g_seen.push_back({msg, wParam, r});
    }
    return DefWindowProc(h, msg, wParam, lParam);
}

void Pump() {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
}

std::vector<UINT> Messages(std::initializer_list<UINT> only = {}) {
    std::vector<UINT> out;
    for (const Seen& s : g_seen)
        if (!only.size() || std::find(only.begin(), only.end(), s.msg) != only.end())
            out.push_back(s.msg);
    return out;
}

std::vector<RECT> RectsOf(UINT msg) {
    std::vector<RECT> out;
    for (const Seen& s : g_seen)
        if (s.msg == msg)
            out.push_back(s.rect);
    return out;
}

RECT Moved(RECT r, int dx, int dy) {
    OffsetRect(&r, dx, dy);
    return r;
}

RECT WindowRect(HWND h) {
    RECT r;
    GetWindowRect(h, &r);
    return r;
}

class SizeMove : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        WNDCLASS wc{};
        wc.lpfnWndProc = TargetProc;
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.lpszClassName = "SizeMoveTarget";
        RegisterClass(&wc);
    }
    void SetUp() override { g_behaviour = Behaviour{}; }
    void TearDown() override {
        if (IsWindow(window_))
            DestroyWindow(window_);
        Pump();
    }
    static HWND Make(DWORD style, RECT r) {
        HWND h = CreateWindowEx(0, "SizeMoveTarget", "Target", style, r.left, r.top, r.right - r.left, r.bottom - r.top,
                                nullptr, nullptr, nullptr, nullptr);
        SetActiveWindow(h);
        Pump();
        g_seen.clear();
        return h;
    }
    // Presses at `from`, moves the pointer along `path`, presses Escape when asked, and lets go at the end.
    static void Drag(POINT from, const std::vector<POINT>& path, bool escape = false) {
        InputMouseButton(MouseButton::Left, true, from);
        for (POINT p : path)
            InputMouseMove(p);
        if (escape) {
            InputKey(VK_ESCAPE, true);
            InputKey(VK_ESCAPE, false);
        }
        InputMouseButton(MouseButton::Left, false, path.empty() ? from : path.back());
        Pump();
    }
    static POINT OnCaption(HWND h) {
        RECT r = WindowRect(h);
        return POINT{r.left + 60, r.top + 4 + GetSystemMetrics(SM_CYCAPTION) / 2};
    }
    HWND window_ = nullptr;
};

// A press on each part of the frame drags the sides that part stands for; the caption drags them all.
TEST_F(SizeMove, EachPartOfTheFrameDragsItsSidesLive) {
    struct Case {
        const char* part;
        POINT grab;
        LRESULT hit;
        WPARAM command;
        int left, top, right, bottom; // which sides follow the pointer
        LPCSTR cursor;
    };
    const Case cases[] = {
        {"caption", {0, 0}, HTCAPTION, 0xF012, 1, 1, 1, 1, IDC_ARROW},
        {"left", {201, 300}, HTLEFT, SC_SIZE | WMSZ_LEFT, 1, 0, 0, 0, IDC_SIZEWE},
        {"right", {498, 300}, HTRIGHT, SC_SIZE | WMSZ_RIGHT, 0, 0, 1, 0, IDC_SIZEWE},
        {"top", {350, 201}, HTTOP, SC_SIZE | WMSZ_TOP, 0, 1, 0, 0, IDC_SIZENS},
        {"bottom", {350, 398}, HTBOTTOM, SC_SIZE | WMSZ_BOTTOM, 0, 0, 0, 1, IDC_SIZENS},
        {"top left", {201, 201}, HTTOPLEFT, SC_SIZE | WMSZ_TOPLEFT, 1, 1, 0, 0, IDC_SIZENWSE},
        {"top right", {498, 201}, HTTOPRIGHT, SC_SIZE | WMSZ_TOPRIGHT, 0, 1, 1, 0, IDC_SIZENESW},
        {"bottom left", {201, 398}, HTBOTTOMLEFT, SC_SIZE | WMSZ_BOTTOMLEFT, 1, 0, 0, 1, IDC_SIZENESW},
        {"bottom right", {498, 398}, HTBOTTOMRIGHT, SC_SIZE | WMSZ_BOTTOMRIGHT, 0, 0, 1, 1, IDC_SIZENWSE},
    };
    const POINT steps[] = {{30, 20}, {-25, 35}}; // pointer offsets from the press, in turn
    for (const Case& c : cases) {
        SCOPED_TRACE(c.part);
        HWND h = Make(kSizable, kStart);
        POINT grab = c.hit == HTCAPTION ? OnCaption(h) : c.grab;
        ASSERT_EQ(SendMessage(h, WM_NCHITTEST, 0, MAKELPARAM(grab.x, grab.y)), c.hit);
        std::vector<POINT> path;
        std::vector<RECT> expected;
        for (POINT d : steps) {
            path.push_back(POINT{grab.x + d.x, grab.y + d.y});
            expected.push_back(RECT{kStart.left + c.left * d.x, kStart.top + c.top * d.y, kStart.right + c.right * d.x,
                                    kStart.bottom + c.bottom * d.y});
        }
        InputMouseButton(MouseButton::Left, true, grab);
        for (POINT p : path)
            InputMouseMove(p);
        InputMouseButton(MouseButton::Left, false, path.back());
        Pump();
        EXPECT_EQ(RectsOf(WM_WINDOWPOSCHANGED), expected) << "the window follows each move";
        EXPECT_EQ(RectsOf(c.hit == HTCAPTION ? WM_MOVING : WM_SIZING), expected);
        EXPECT_EQ(WindowRect(h), expected.back());
        ASSERT_FALSE(g_seen.empty());
        EXPECT_EQ(g_seen[1].msg, static_cast<UINT>(WM_SYSCOMMAND));
        EXPECT_EQ(g_seen[1].wParam, c.command);
        for (const Seen& s : g_seen) {
            if (s.msg == WM_SIZING) {
                EXPECT_EQ(s.wParam, c.command & 0xF) << "WM_SIZING names the dragged edge";
            }
        }
        EXPECT_EQ(GetCursor(), LoadCursor(nullptr, c.cursor));
        EXPECT_EQ(GetCapture(), nullptr);
        DestroyWindow(h);
    }
}

// The messages of a drag, in order; a press without a move still enters and leaves the loop and leaves the
// window where it was.
TEST_F(SizeMove, MessagesComeInTheDocumentedOrder) {
    window_ = Make(kSizable, kStart);
    const std::initializer_list<UINT> order = {WM_NCLBUTTONDOWN,  WM_SYSCOMMAND,  WM_ENTERSIZEMOVE,    WM_GETMINMAXINFO,
                                               WM_MOVING,         WM_SIZING,      WM_WINDOWPOSCHANGED, WM_SIZE,
                                               WM_CAPTURECHANGED, WM_EXITSIZEMOVE};
    POINT caption = OnCaption(window_);
    Drag(caption, {POINT{caption.x + 5, caption.y + 5}});
    EXPECT_EQ(Messages(order), (std::vector<UINT>{WM_NCLBUTTONDOWN, WM_SYSCOMMAND, WM_ENTERSIZEMOVE, WM_MOVING,
                                                  WM_WINDOWPOSCHANGED, WM_CAPTURECHANGED, WM_EXITSIZEMOVE}));

    g_seen.clear();
    Drag(POINT{503, 403}, {POINT{510, 410}}); // the bottom-right corner, 5 pixels further on now
    EXPECT_EQ(Messages(order),
              (std::vector<UINT>{WM_NCLBUTTONDOWN, WM_SYSCOMMAND, WM_ENTERSIZEMOVE, WM_GETMINMAXINFO, WM_SIZING,
                                 WM_WINDOWPOSCHANGED, WM_SIZE, WM_CAPTURECHANGED, WM_EXITSIZEMOVE}));

    g_seen.clear();
    RECT before = WindowRect(window_);
    Drag(OnCaption(window_), {});
    EXPECT_EQ(Messages(order), (std::vector<UINT>{WM_NCLBUTTONDOWN, WM_SYSCOMMAND, WM_ENTERSIZEMOVE, WM_CAPTURECHANGED,
                                                  WM_EXITSIZEMOVE}));
    EXPECT_EQ(WindowRect(window_), before);
}

// WM_MOVING and WM_SIZING may change the proposal, and the window goes where the change says.
TEST_F(SizeMove, TheWindowMayChangeWhatTheDragProposes) {
    window_ = Make(kSizable, kStart);
    // Moves only sideways; sizes in steps of 16 pixels of width, from the right edge.
    g_behaviour.adjust = [](UINT msg, WPARAM, RECT* r) {
        if (msg == WM_MOVING) {
            OffsetRect(r, 0, kStart.top - r->top);
        } else {
            r->right = r->left + (r->right - r->left) / 16 * 16;
        }
    };
    POINT caption = OnCaption(window_);
    Drag(caption, {POINT{caption.x + 40, caption.y + 70}});
    EXPECT_EQ(WindowRect(window_), (RECT{240, 200, 540, 400}));

    Drag(POINT{538, 300}, {POINT{575, 330}}); // the right edge, 37 pixels out: 337 is cut to 336
    EXPECT_EQ(WindowRect(window_), (RECT{240, 200, 576, 400}));
}

// The size stays within the window's minimum and maximum tracking sizes, the side that is not dragged held
// in place; without an answer the system's minimum applies.
TEST_F(SizeMove, SizeStaysWithinTheTrackingLimits) {
    struct Case {
        const char* what;
        POINT minTrack, maxTrack; // minTrack 0: the window does not answer
        POINT grab, to;
        RECT expected;
    };
    const Case cases[] = {
        {"bottom right pulled far in", {200, 150}, {400, 300}, {498, 398}, {300, 250}, {200, 200, 400, 350}},
        {"top left pulled far in", {200, 150}, {400, 300}, {201, 201}, {450, 380}, {300, 250, 500, 400}},
        {"bottom right pulled far out", {200, 150}, {400, 300}, {498, 398}, {800, 700}, {200, 200, 600, 500}},
        {"top left pulled far out", {200, 150}, {400, 300}, {201, 201}, {10, 10}, {100, 100, 500, 400}},
        {"left edge past the right one", {0, 0}, {0, 0}, {201, 300}, {700, 300}, {388, 200, 500, 400}},
        {"top edge past the bottom one", {0, 0}, {0, 0}, {350, 201}, {350, 600}, {200, 373, 500, 400}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_behaviour.minTrack = c.minTrack;
        g_behaviour.maxTrack = c.maxTrack;
        HWND h = Make(kSizable, kStart);
        Drag(c.grab, {c.to});
        EXPECT_EQ(WindowRect(h), c.expected);
        DestroyWindow(h);
    }
}

// However the drag ends, the capture is given back and the loop is left; Escape puts the window back
// where it started.
TEST_F(SizeMove, EveryEndOfTheDragLeavesTheLoop) {
    window_ = Make(kSizable, kStart);
    POINT caption = OnCaption(window_);
    Drag(caption, {POINT{caption.x + 50, caption.y + 30}, POINT{caption.x + 80, caption.y + 60}}, true);
    EXPECT_EQ(WindowRect(window_), kStart) << "Escape after a move";
    EXPECT_EQ(RectsOf(WM_WINDOWPOSCHANGED).size(), 3u) << "it followed the pointer before";
    EXPECT_EQ(Messages({WM_EXITSIZEMOVE}).size(), 1u);
    EXPECT_EQ(GetCapture(), nullptr);

    g_seen.clear();
    Drag(POINT{498, 398}, {POINT{530, 420}}, true);
    EXPECT_EQ(WindowRect(window_), kStart) << "Escape after sizing";
    EXPECT_EQ(Messages({WM_EXITSIZEMOVE}).size(), 1u);

    // The window cancels the mode itself: the drag stops where it is.
    g_seen.clear();
    g_behaviour.adjust = [](UINT, WPARAM, RECT* r) {
        if (r->left >= kStart.left + 20)
            SendMessage(GetActiveWindow(), WM_CANCELMODE, 0, 0);
    };
    Drag(caption,
         {POINT{caption.x + 10, caption.y}, POINT{caption.x + 20, caption.y}, POINT{caption.x + 30, caption.y}});
    EXPECT_EQ(WindowRect(window_), Moved(kStart, 20, 0));
    EXPECT_EQ(Messages({WM_EXITSIZEMOVE}).size(), 1u);
    EXPECT_EQ(GetCapture(), nullptr);

    // The window goes away in the middle of it.
    g_behaviour.adjust = [](UINT, WPARAM, RECT*) { DestroyWindow(GetActiveWindow()); };
    caption = OnCaption(window_);
    Drag(caption, {POINT{caption.x + 10, caption.y}, POINT{caption.x + 20, caption.y}});
    EXPECT_FALSE(IsWindow(window_));
    EXPECT_EQ(GetCapture(), nullptr);
}

// A window that calls its client area a caption moves by a drag anywhere there; where it says client, the
// press is its own.  A window without a sizing frame does not size.
TEST_F(SizeMove, HitTestAnswersDecideWhatADragDoes) {
    g_behaviour.skinned = true;
    HWND skinned = Make(WS_POPUP | WS_VISIBLE, RECT{300, 300, 500, 450});
    Drag(POINT{400, 400}, {POINT{350, 330}});
    EXPECT_EQ(WindowRect(skinned), (RECT{250, 230, 450, 380}));

    g_seen.clear();
    Drag(POINT{260, 240}, {POINT{300, 300}}); // its corner, where it says client
    EXPECT_EQ(WindowRect(skinned), (RECT{250, 230, 450, 380}));
    EXPECT_EQ(Messages({WM_LBUTTONDOWN, WM_SYSCOMMAND}), (std::vector<UINT>{WM_LBUTTONDOWN}));
    DestroyWindow(skinned);

    g_behaviour.skinned = false;
    HWND fixed = Make(WS_POPUP | WS_CAPTION | WS_VISIBLE, kStart);
    SendMessage(fixed, WM_SYSCOMMAND, SC_SIZE | WMSZ_BOTTOMRIGHT, MAKELPARAM(499, 399));
    EXPECT_EQ(Messages({WM_ENTERSIZEMOVE}), std::vector<UINT>{});
    EXPECT_EQ(WindowRect(fixed), kStart);
    DestroyWindow(fixed);
}

} // namespace
