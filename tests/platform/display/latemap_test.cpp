// A window manager that maps a window only after the program has stopped waiting for it (one still
// starting, or busy): the window is the program's all the same, and hides when the program hides it.
#include "tests/support/PumpUntil.h"
#include "tests/support/ScreenSuite.h"
#include "tests/support/XWindows.h"

#include "platform/user/User.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <poll.h>
#include <thread>

using namespace tlx;
using namespace std::chrono_literals;
using testsupport::PumpUntil;

namespace {

// Takes the screen's map requests and answers each one `delay` late.
class SlowWindowManager {
public:
    SlowWindowManager(const std::string& display, std::chrono::milliseconds delay) {
        x_ = XOpenDisplay(display.c_str());
        if (!x_)
            return;
        XSelectInput(x_, DefaultRootWindow(x_), SubstructureRedirectMask);
        XSync(x_, False);
        thread_ = std::thread([this, delay] {
            while (!stop_) {
                if (!XPending(x_)) {
                    pollfd p{ConnectionNumber(x_), POLLIN, 0};
                    poll(&p, 1, 20);
                    continue;
                }
                XEvent e;
                XNextEvent(x_, &e);
                if (e.type != MapRequest)
                    continue;
                for (auto until = std::chrono::steady_clock::now() + delay;
                     !stop_ && std::chrono::steady_clock::now() < until;)
                    std::this_thread::sleep_for(10ms);
                if (stop_)
                    break;
                XMapWindow(x_, e.xmaprequest.window);
                XSync(x_, False);
            }
        });
    }
    ~SlowWindowManager() {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        if (x_)
            XCloseDisplay(x_);
    }
    bool Running() const { return x_ != nullptr; }

private:
    ::Display* x_ = nullptr;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

class LateWindowManager : public test::ScreenSuite {};

TEST_F(LateWindowManager, AWindowMappedAfterTheWaitIsShownAndHidesAgain) {
    SlowWindowManager manager(screen_->Display(), 6s); // longer than the program waits for a map
    ASSERT_TRUE(manager.Running());
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "LateMapWindow";
    RegisterClass(&wc);
    HWND window = CreateWindowEx(0, "LateMapWindow", "Mapped late", WS_OVERLAPPEDWINDOW, 50, 50, 300, 200, nullptr,
                                 nullptr, nullptr, nullptr);
    ShowWindow(window, SW_SHOWNORMAL);
    ASSERT_TRUE(PumpUntil([] { return test::FindXWindow("Mapped late") != 0; }, 20s));
    ShowWindow(window, SW_HIDE);
    EXPECT_TRUE(PumpUntil([] { return test::FindXWindow("Mapped late") == 0; }, 10s))
        << "the window stays on the screen after the program hid it";
    DestroyWindow(window);
}

} // namespace
