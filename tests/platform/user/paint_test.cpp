// Painting: update areas, WM_PAINT after everything else, erase before paint, child clipping, rendering.
#include "platform/user/Display.h"
#include "platform/user/Render.h"
#include "tests/support/TestPaths.h"
#include "tests/support/QuietScreen.h"
#include "platform/user/User.h"
#include "tests/platform/user/MessageLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <vector>

namespace {

using tlx::test::Log;
using tlx::test::MessageLog;

// Paints its client area in the colour kept in its user data.
LRESULT CALLBACK Painter(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        // BeginPaint also validates the update area. Without it WM_PAINT would be generated again
        // and again, and Drain would not come to an end.
        HDC hdc = BeginPaint(hwnd, &ps);
        // The colour is read afresh at each paint from the user data that MakePainter sets.
        HBRUSH b = CreateSolidBrush(static_cast<COLORREF>(GetWindowLongPtr(hwnd, GWLP_USERDATA)));
        RECT rc;
        GetClientRect(hwnd, &rc);
        FillRect(hdc, &rc, b);
        DeleteObject(b);
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

struct PainterClass {
    PainterClass() {
        // The class has no background brush, so the colours the tests read come from the FillRect
        // in Painter and not from an erase.
        WNDCLASS wc{};
        wc.lpfnWndProc = Painter;
        wc.lpszClassName = "Painter";
        RegisterClass(&wc);
    }
    // A class cannot be unregistered while windows of it exist, so the tests destroy their windows
    // before this object goes out of scope.
    ~PainterClass() { UnregisterClass("Painter", nullptr); }
};

HWND MakePainter(DWORD style, HWND parent, RECT r, COLORREF c) {
    // The rectangle gives edges while CreateWindowEx wants a size: {10, 10, 40, 40} becomes a 30
    // by 30 window at (10, 10), counted from the parent's client area for a child.
    HWND h = CreateWindowEx(0, "Painter", "", style, r.left, r.top, r.right - r.left, r.bottom - r.top, parent, nullptr,
                            nullptr, nullptr);
    // The colour is stored after creation, which is early enough because WM_PAINT waits for a
    // later pump or UpdateWindow.
    SetWindowLongPtr(h, GWLP_USERDATA, static_cast<LONG_PTR>(c));
    return h;
}

DWORD PixelAt(HWND top, int x, int y) {
    std::vector<DWORD> px;
    int w = 0, h = 0;
    // Coordinates count from the window's outer corner, frame included. The failure value has its
    // top byte set, so it cannot equal a real pixel, whose top byte is masked off below.
    if (!tlx::user::GetWindowPixels(top, &px, &w, &h) || x >= w || y >= h)
        return 0xDEADBEEF;
    return px[static_cast<size_t>(y) * w + x] & 0xFFFFFF;
}

// Pixels read back are 0xRRGGBB; brushes take COLORREF values.
constexpr DWORD kRed = 0xFF0000, kBlue = 0x0000FF, kGreen = 0x00FF00;
COLORREF Ref(DWORD pixel) {
    // The two formats hold red and blue at opposite ends: kRed, 0xFF0000, becomes the COLORREF
    // 0x0000FF.
    return RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
}

void Drain() {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&m);
}

TEST(PaintTest, PaintComesAfterPostedMessagesAndEraseComesFirst) {
    MessageLog log("PaintOrder");
    HWND w = log.Create("w", WS_POPUP | WS_VISIBLE, nullptr);
    Drain();
    log.Take();
    RECT part{5, 5, 20, 20};
    InvalidateRect(w, &part, TRUE);
    PostMessage(w, WM_USER + 1, 0, 0);
    MSG m;
    // The post was made after the invalidation yet arrives first: WM_PAINT is not queued but
    // generated when nothing else is waiting.
    ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 1));
    RECT update;
    // Fetching the posted message leaves the update area as it was. Passing FALSE asks for the
    // rectangle without triggering an erase.
    EXPECT_TRUE(GetUpdateRect(w, &update, FALSE));
    EXPECT_EQ(update.left, 5);
    EXPECT_EQ(update.bottom, 20);
    ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_PAINT));
    log.Take();
    DispatchMessage(&m);
    // The erase is sent while WM_PAINT is being handled, so it is logged second although it
    // precedes the drawing. It comes because InvalidateRect was given TRUE. No WM_NCPAINT appears,
    // as the area lay inside the client area.
    EXPECT_EQ(log.Only({WM_PAINT, WM_ERASEBKGND, WM_NCPAINT}), (Log{{"w", WM_PAINT}, {"w", WM_ERASEBKGND}}));
    EXPECT_FALSE(GetUpdateRect(w, nullptr, FALSE));
    // The dispatch used up the update area, so a peek for WM_PAINT has nothing to generate.
    EXPECT_FALSE(PeekMessage(&m, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE));
    // A validated area yields no WM_PAINT.
    InvalidateRect(w, nullptr, FALSE);
    ValidateRect(w, nullptr);
    EXPECT_FALSE(PeekMessage(&m, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE));
    DestroyWindow(w);
}

// A screen that notes, for each picture presented, whether the message loop had asked it to wait
// for the rest of a run of paints.
class HoldingScreen : public tlx::test::QuietScreen {
public:
    // One entry is added per Present call, holding the value of held at that moment, so the test
    // can judge a whole run afterwards.
    std::vector<bool> presentedHeld;
    bool held = false;
    void HoldDrawing(bool hold) override { held = hold; }
    void Present(HWND, const RECT&, const uint32_t*, int, int, int) override { presentedHeld.push_back(held); }
};

// Controls that repaint one after another reach the screen together: the screen may wait while the
// loop hands out paints, and is told to go on before anything else runs or the loop waits.
TEST(PaintTest, TheScreenWaitsOnlyWhileARunOfPaintsLasts) {
    PainterClass painters;
    HoldingScreen screen;
    // The driver is a local object, so the test has to install nullptr again before it returns, or
    // the display would be left with a dangling pointer.
    tlx::user::InstallDisplayDriver(&screen);
    HWND top = MakePainter(WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, nullptr, {0, 0, 90, 30}, Ref(kRed));
    for (int i = 0; i < 3; ++i)
        MakePainter(WS_CHILD | WS_VISIBLE, top, {i * 30, 0, i * 30 + 30, 30}, Ref(kBlue));
    Drain();
    // The first paints after creation are drained and their entries dropped, so the counts below
    // cover the requested run alone.
    screen.presentedHeld.clear();

    InvalidateRect(top, nullptr, TRUE);
    for (HWND c = GetWindow(top, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        InvalidateRect(c, nullptr, TRUE);
    PostMessage(top, WM_USER + 1, 0, 0);
    MSG m;
    // The posted message overtakes the four pending paints, so no run has begun yet and the screen
    // must not be holding.
    ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
    EXPECT_FALSE(screen.held) << "a posted message runs with the screen up to date";
    DispatchMessage(&m);
    Drain();
    // The run has four windows, the parent and three children, and each paint presents at least
    // once.
    EXPECT_GE(screen.presentedHeld.size(), 4u);
    EXPECT_EQ(std::count(screen.presentedHeld.begin(), screen.presentedHeld.end(), false), 0)
        << "every paint of the run was held";
    EXPECT_FALSE(screen.held) << "the loop found nothing more and let the screen show the run";

    // A window drawn outside a paint (as a busy control does) is not held.
    HDC dc = GetDC(top);
    RECT corner{0, 0, 4, 4};
    FillRect(dc, &corner, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    ReleaseDC(top, dc);
    // Releasing the DC is enough to bring the drawing to the screen. No run of paints is in
    // progress, so the newest entry must be false.
    EXPECT_EQ(screen.presentedHeld.back(), false);
    // One only measured with puts nothing on the screen again.
    const size_t presented = screen.presentedHeld.size();
    // Measuring text and DT_CALCRECT draw nothing, so releasing this DC must leave the number of
    // presented pictures unchanged.
    HDC measured = GetDC(top);
    SIZE extent{};
    GetTextExtentPoint32(measured, "Wj", 2, &extent);
    RECT box{0, 0, 0, 0};
    DrawText(measured, "Wj", 2, &box, DT_CALCRECT);
    ReleaseDC(top, measured);
    EXPECT_EQ(screen.presentedHeld.size(), presented);
    // The window goes while the test's driver is still installed, and the driver is removed before
    // screen goes out of scope.
    DestroyWindow(top);
    tlx::user::InstallDisplayDriver(nullptr);
}

TEST(PaintTest, ClipChildrenKeepsTheParentOutOfItsChildren) {
    PainterClass cls;
    // The two cases differ in one style bit: with WS_CLIPCHILDREN the child's area stays blue,
    // without it the parent's red fill covers the child.
    struct Case {
        DWORD parentStyle;
        DWORD childPixel; // after only the parent repainted
    };
    for (Case c : {Case{WS_CLIPCHILDREN, kBlue}, Case{0, kRed}}) {
        HWND top = MakePainter(WS_POPUP | WS_VISIBLE | c.parentStyle, nullptr, RECT{0, 0, 100, 80}, Ref(kRed));
        HWND child = MakePainter(WS_CHILD | WS_VISIBLE, top, RECT{10, 10, 40, 40}, Ref(kBlue));
        UpdateWindow(top);
        EXPECT_EQ(PixelAt(top, 5, 5), kRed);
        // Blue in both cases, because the child paints after its parent. The difference shows only
        // once the parent repaints alone.
        EXPECT_EQ(PixelAt(top, 20, 20), kBlue);
        // Repaint the parent alone: with WS_CLIPCHILDREN the child keeps its pixels.
        RedrawWindow(top, nullptr, nullptr, RDW_INVALIDATE | RDW_NOCHILDREN | RDW_UPDATENOW);
        EXPECT_EQ(PixelAt(top, 20, 20), c.childPixel) << c.parentStyle;
        // Siblings above a WS_CLIPSIBLINGS window are left alone when it paints.
        HWND over = MakePainter(WS_CHILD | WS_VISIBLE, top, RECT{30, 30, 60, 60}, Ref(kGreen));
        // The new sibling covers 30 to 60 and the child 10 to 40, so they share 30 to 40. Raising
        // it makes that overlap its own.
        SetWindowPos(over, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        SetWindowLong(child, GWL_STYLE, GetWindowLong(child, GWL_STYLE) | WS_CLIPSIBLINGS);
        UpdateWindow(top);
        RedrawWindow(child, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        // (35, 35) lies in the overlap and must stay green. (25, 25) belongs to the child alone
        // and turns blue again, even in the case where the parent had painted it red.
        EXPECT_EQ(PixelAt(top, 35, 35), kGreen);
        EXPECT_EQ(PixelAt(top, 25, 25), kBlue);
        DestroyWindow(top);
    }
}

TEST(PaintTest, HiddenWindowsDoNotPaintAndMovesExposeTheParent) {
    PainterClass cls;
    HWND top = MakePainter(WS_POPUP | WS_VISIBLE, nullptr, RECT{0, 0, 100, 80}, Ref(kRed));
    HWND child = MakePainter(WS_CHILD | WS_VISIBLE, top, RECT{10, 10, 40, 40}, Ref(kBlue));
    UpdateWindow(top);
    // The arguments are position and size, so the child goes from columns 10 to 40 to columns 50
    // to 80. That uncovers (20, 20) and covers (60, 20).
    MoveWindow(child, 50, 10, 30, 30, TRUE);
    UpdateWindow(top);
    EXPECT_EQ(PixelAt(top, 20, 20), kRed); // the old place shows the parent again
    EXPECT_EQ(PixelAt(top, 60, 20), kBlue);
    ShowWindow(child, SW_HIDE);
    UpdateWindow(top);
    EXPECT_EQ(PixelAt(top, 60, 20), kRed);
    DestroyWindow(top);
}

// A caption with a system menu shows its close box at the right end, where the hit test closes the
// window; without a system menu the caption's end stays plain.
TEST(PaintTest, ACaptionWithASystemMenuShowsItsCloseBox) {
    WNDCLASS wc{};
    // With DefWindowProc as the whole procedure, both the drawn frame and the hit test come from
    // the default handling.
    wc.lpfnWndProc = DefWindowProc;
    // A system colour is given as its index plus one, so that index 0 is not taken for a null
    // brush.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = "CaptionTest";
    RegisterClass(&wc);
    for (DWORD style : {DWORD(WS_POPUP | WS_CAPTION | WS_SYSMENU), DWORD(WS_POPUP | WS_CAPTION)}) {
        HWND h = CreateWindowEx(0, "CaptionTest", "", style | WS_VISIBLE, 20, 20, 200, 120, nullptr, nullptr, nullptr,
                                nullptr);
        ASSERT_TRUE(h);
        std::vector<DWORD> pixels;
        int width = 0, height = 0;
        ASSERT_TRUE(tlx::user::GetWindowPixels(h, &pixels, &width, &height));
        RECT window, client;
        GetWindowRect(h, &window);
        GetClientRect(h, &client);
        POINT origin{0, 0};
        ClientToScreen(h, &origin);
        // Subtracting the window's top from the client origin, both in screen coordinates, gives
        // the row where the client area begins, counted from the window's own corner as the pixels
        // are.
        const int captionTop = 3, captionBottom = origin.y - window.top; // inside the dialog frame
        // The reference colour is taken from the middle of the caption, far from the right end
        // where the close box would be.
        const DWORD plain = pixels[static_cast<size_t>((captionTop + captionBottom) / 2) * width + width / 2];
        // Counts pixels unlike the plain caption in an 18 column strip at the right end. For a
        // width of 200 that is columns 179 to 196; the edge rows of the caption are left out.
        int marked = 0;
        for (int y = captionTop + 1; y < captionBottom - 1; ++y)
            for (int x = width - 3 - 18; x < width - 3; ++x)
                marked += pixels[static_cast<size_t>(y) * width + x] != plain;
        if (style & WS_SYSMENU)
            EXPECT_GT(marked, 30) << "a close box";
        else
            EXPECT_EQ(marked, 0) << "no close box";
        // WM_NCHITTEST takes screen coordinates. The window spans 20 to 220, so x is 210, which is
        // window column 190 and inside the strip counted above.
        POINT closeBox{window.right - 10, window.top + (captionTop + captionBottom) / 2};
        EXPECT_EQ(SendMessage(h, WM_NCHITTEST, 0, MAKELPARAM(closeBox.x, closeBox.y)),
                  (style & WS_SYSMENU) ? HTCLOSE : HTCAPTION);
        DestroyWindow(h);
    }
}

TEST(PaintTest, RendersAWindowToAPngFile) {
    PainterClass cls;
    HWND top = MakePainter(WS_POPUP | WS_VISIBLE | WS_BORDER, nullptr, RECT{0, 0, 64, 48}, Ref(kBlue));
    std::string path = std::string(TLX_TEST_BINARY_DIR) + "/render_test.png";
    // A file left by an earlier run would otherwise let the signature check pass without anything
    // being written.
    std::remove(path.c_str());
    ASSERT_TRUE(tlx::user::RenderWindowToPng(top, path.c_str()));
    std::ifstream f(path, std::ios::binary);
    char sig[8] = {};
    f.read(sig, 8);
    // A PNG file starts with a non-letter byte followed by the letters PNG, so the comparison
    // begins at the second byte.
    EXPECT_EQ(std::string(sig + 1, 3), "PNG");
    EXPECT_EQ(PixelAt(top, 0, 0), 0u);      // the black border
    EXPECT_EQ(PixelAt(top, 10, 10), kBlue); // the client area
    EXPECT_FALSE(tlx::user::RenderWindowToPng(top, "/nonexistent-dir/x.png"));
    DestroyWindow(top);
}

TEST(GeometryTest, MovingSendsPositionMessagesAndMapsCoordinates) {
    MessageLog log("Geometry");
    HWND top = log.Create("top", WS_POPUP | WS_VISIBLE | WS_BORDER, nullptr, 0, RECT{100, 50, 300, 250});
    HWND child = log.Create("child", WS_CHILD | WS_VISIBLE, top, 1, RECT{10, 20, 60, 70});
    Drain();
    log.Take();
    // Both the position and the width change, from 50 to 80, so WM_MOVE and WM_SIZE are both
    // expected.
    MoveWindow(child, 15, 25, 80, 50, TRUE);
    EXPECT_EQ(log.Only({WM_WINDOWPOSCHANGING, WM_NCCALCSIZE, WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE}),
              (Log{{"child", WM_WINDOWPOSCHANGING},
                   {"child", WM_NCCALCSIZE},
                   {"child", WM_WINDOWPOSCHANGED},
                   {"child", WM_MOVE},
                   {"child", WM_SIZE}}));
    RECT r;
    GetWindowRect(child, &r);
    EXPECT_EQ(r.left, 100 + 1 + 15); // parent origin + border + position
    EXPECT_EQ(r.right - r.left, 80);
    POINT p{0, 0};
    ClientToScreen(child, &p);
    EXPECT_EQ(p.x, 116);
    // The point already holds screen coordinates but is read here as a point in the child, so x
    // grows by the child's offset of 15 to 131.
    MapWindowPoints(child, top, &p, 1);
    EXPECT_EQ(p.x, 116 + 15);
    // On the screen the child now covers 116 to 196 across and 76 to 126 down, so the first point
    // hits it and the second falls on the parent.
    EXPECT_EQ(WindowFromPoint(POINT{120, 80}), child);
    EXPECT_EQ(WindowFromPoint(POINT{105, 55}), top);
    // Only the position: WM_MOVE without WM_SIZE.
    log.Take();
    // The flags make the zero size and the null insert-after window ignored, so the call moves the
    // child to (0, 0) and does nothing else.
    SetWindowPos(child, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    EXPECT_EQ(log.Only({WM_MOVE, WM_SIZE}), (Log{{"child", WM_MOVE}}));
    // Minimise and restore keep the normal position.
    ShowWindow(top, SW_MINIMIZE);
    EXPECT_TRUE(IsIconic(top));
    WINDOWPLACEMENT wp{};
    GetWindowPlacement(top, &wp);
    EXPECT_EQ(wp.showCmd, static_cast<UINT>(SW_SHOWMINIMIZED));
    // The placement reports where the window will return to, not where it is while minimised.
    EXPECT_EQ(wp.rcNormalPosition.left, 100);
    ShowWindow(top, SW_RESTORE);
    GetWindowRect(top, &r);
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.bottom, 250);
    DestroyWindow(top);
}

TEST(GeometryTest, FocusActivationCaptureAndEnabling) {
    MessageLog log("Focus");
    HWND a = log.Create("a", WS_POPUP | WS_VISIBLE, nullptr);
    HWND edit = log.Create("edit", WS_CHILD | WS_VISIBLE, a, 1);
    HWND b = log.Create("b", WS_POPUP | WS_VISIBLE, nullptr, 0, RECT{200, 10, 300, 80});
    EXPECT_EQ(GetActiveWindow(), b);
    log.Take();
    // SetFocus returns the window that had the focus before. Since edit sits in the inactive a,
    // the call has to activate a first.
    EXPECT_EQ(SetFocus(edit), b);
    EXPECT_EQ(GetActiveWindow(), a);
    // The focus passes through a on its way: activation hands it to a, and then it moves on to
    // edit, hence the extra WM_SETFOCUS and WM_KILLFOCUS for a.
    EXPECT_EQ(log.Only({WM_ACTIVATE, WM_SETFOCUS, WM_KILLFOCUS}), (Log{{"b", WM_ACTIVATE},
                                                                       {"a", WM_ACTIVATE},
                                                                       {"b", WM_KILLFOCUS},
                                                                       {"a", WM_SETFOCUS},
                                                                       {"a", WM_KILLFOCUS},
                                                                       {"edit", WM_SETFOCUS}}));
    // Disabling the window with the focus takes the focus away.
    EXPECT_FALSE(EnableWindow(edit, FALSE));
    EXPECT_EQ(GetFocus(), nullptr);
    // EnableWindow returns whether the window was disabled before the call, so the first call
    // gives FALSE and this one TRUE.
    EXPECT_TRUE(EnableWindow(edit, TRUE));
    SetCapture(edit);
    log.Take();
    SetCapture(a);
    // The window losing the capture is told; the one gaining it is not.
    EXPECT_EQ(log.Only({WM_CAPTURECHANGED}), (Log{{"edit", WM_CAPTURECHANGED}}));
    ReleaseCapture();
    EXPECT_EQ(GetCapture(), nullptr);
    // Destroying the active window activates another.
    DestroyWindow(a);
    EXPECT_EQ(GetActiveWindow(), b);
    DestroyWindow(b);
}

} // namespace
