// Tray icons on the desktop's status-notifier facility: a private session bus with a stand-in watcher,
// the item's properties read back as a host reads them, the host's clicks reaching the icon's window,
// the item leaving the bus; and without a bus, the icons kept as before.
#include "platform/user/ShellApi.h"
#include "platform/win32/SyncApi.h"
#include "tests/platform/user/StatusBus.h"
#include "tests/support/PumpUntil.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>

namespace {

using namespace tlx::test;
using testsupport::PumpFor;
using testsupport::PumpUntil;
using tlx::user::TrayShownOnDesktop;
using namespace std::chrono_literals;

// A message from the private WM_APP range, so DefWindowProc and the system never send it
// themselves and OwnerProc can take every match for the tray's callback.
constexpr UINT kCallback = WM_APP + 9;
constexpr UINT kId = 3;

// What reached the icon's window as its callback message.
struct Event {
    // One callback as OwnerProc saw it: mouse is the lParam, id the wParam. The thread and the
    // cursor are sampled during delivery, so a later cursor move can't alter what a test compares.
    UINT mouse;
    WPARAM id;
    DWORD thread;
    POINT cursor;
};
// A global because a window procedure has no access to the fixture. It has no lock: callbacks are
// expected on the thread that pumps, which is also the one that reads the list.
std::vector<Event> g_events;

LRESULT CALLBACK OwnerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == kCallback) {
        // The position is read while the message is handled, so the tray must have placed the
        // cursor before the callback is dispatched.
        POINT p{};
        GetCursorPos(&p);
        g_events.push_back({static_cast<UINT>(lParam), wParam, GetCurrentThreadId(), p});
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// A 3x2 picture with straight alpha: opaque red, half green, clear, opaque blue, two odd colours.
const DWORD kPixels[6] = {0xFFFF0000, 0x8000FF00, 0x00000000, 0xFF0000FF, 0xFF123456, 0x40ABCDEF};
// kPixels written out highest byte first, the order the host receives. The half green pixel
// 0x8000FF00 becomes 80 00 FF 00: its green stays FF, not scaled by the alpha. The first three
// pixels are the upper row.
const std::vector<uint8_t> kArgb = {0xFF, 0xFF, 0x00, 0x00, 0x80, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00,
                                    0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x12, 0x34, 0x56, 0x40, 0xAB, 0xCD, 0xEF};

// Each test gets a hidden popup window that owns the icon, a small icon with known pixels, and
// nid_ filled in for NIM_ADD. Nothing is added to the tray in SetUp, because the tests differ in
// whether the bus, the watcher or the icon comes first.
class StatusNotifierTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_events.clear();
        WNDCLASSEX wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = OwnerProc;
        wc.lpszClassName = "TrayItemOwner";
        RegisterClassEx(&wc);
        owner_ = CreateWindowEx(0, "TrayItemOwner", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        // A 1-bit row is padded to two bytes, so two rows of three pixels take four bytes. All
        // bits are zero, which leaves the picture's transparency to the alpha of the colour
        // bitmap.
        const BYTE maskBits[4] = {};
        ICONINFO info{TRUE, 0, 0, CreateBitmap(3, 2, 1, 1, maskBits), CreateBitmap(3, 2, 1, 32, kPixels)};
        icon_ = CreateIconIndirect(&info);
        // CreateIconIndirect makes its own copies of both bitmaps, so these two remain the
        // caller's to delete.
        DeleteObject(info.hbmMask);
        DeleteObject(info.hbmColor);
        nid_.cbSize = sizeof nid_;
        nid_.hWnd = owner_;
        nid_.uID = kId;
        nid_.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
        nid_.uCallbackMessage = kCallback;
        nid_.hIcon = icon_;
        std::strcpy(nid_.szTip, "Talvix");
    }
    // The test body's local bus, watcher and host objects are already destroyed when this runs.
    // The icon goes before the window that identifies it, and the window before its class, which
    // can't be unregistered while in use. The delete's result is ignored, since some tests have
    // already removed the icon.
    void TearDown() override {
        Shell_NotifyIcon(NIM_DELETE, &nid_);
        DestroyWindow(owner_);
        DestroyIcon(icon_);
        UnregisterClass("TrayItemOwner", nullptr);
    }
    bool Modify(const char* tip) {
        // Only the tip is marked as valid, so the icon and the callback message stay as they are.
        // The narrowed flags remain in nid_, so a later NIM_ADD has to set the full flags again.
        nid_.uFlags = NIF_TIP;
        std::strcpy(nid_.szTip, tip);
        return Shell_NotifyIcon(NIM_MODIFY, &nid_) != FALSE;
    }
    bool SetHidden(bool hidden) {
        nid_.uFlags = NIF_STATE;
        nid_.dwState = hidden ? NIS_HIDDEN : 0;
        // The mask names the bit to change. With it set, a dwState of 0 clears the hidden bit;
        // without it the call would leave the state alone.
        nid_.dwStateMask = NIS_HIDDEN;
        return Shell_NotifyIcon(NIM_MODIFY, &nid_) != FALSE;
    }
    // The one item the watcher holds, once it holds exactly one and the tray says so.
    std::string HeldItem(const StandInWatcher& watcher) {
        std::string service;
        // Messages of this thread are dispatched during the wait. The name is read afresh on each
        // pass, and goes back to empty when the watcher holds no item or more than one.
        PumpUntil(
            [&] {
                auto items = watcher.Registered();
                service = items.size() == 1 ? items[0] : "";
                return !service.empty() && TrayShownOnDesktop();
            },
            5s);
        return service;
    }

    HWND owner_ = nullptr;
    HICON icon_ = nullptr;
    NOTIFYICONDATA nid_{};
};

TEST_F(StatusNotifierTest, TheItemRegistersAndAHostReadsWhatTheIconShows) {
    // The bus is declared first because the watcher and the host connect to its address; being
    // destroyed in reverse order, they also go before it.
    PrivateBus bus;
    ASSERT_TRUE(bus.ok()) << "dbus-daemon did not start";
    StandInWatcher watcher(bus.address());
    ASSERT_TRUE(watcher.ok());
    HostCalls host(bus.address());
    ASSERT_TRUE(host.ok());

    ASSERT_TRUE(Shell_NotifyIcon(NIM_ADD, &nid_));
    const std::string service = HeldItem(watcher);
    ASSERT_FALSE(service.empty()) << "the item never registered";
    // A prefix match, as rfind from position 0 can only succeed at the start. For process 4120 the
    // name must begin with org.kde.StatusNotifierItem-4120-, and what follows is left open.
    EXPECT_EQ(service.rfind("org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-", 0), 0u) << service;
    EXPECT_TRUE(host.HasOwner(service));

    const struct {
        const char* property;
        std::string value;
    } strings[] = {{"Title", "Talvix"}, {"Category", "ApplicationStatus"}, {"Status", "Active"}};
    for (auto& s : strings)
        EXPECT_EQ(host.String(service, s.property), s.value) << s.property;
    // Any text will do for the id; just an empty one is refused.
    EXPECT_NE(host.String(service, "Id"), "");
    EXPECT_EQ(host.String(service, "NoSuchProperty"), "<error>");

    auto pixmaps = host.Pixmaps(service, "IconPixmap");
    ASSERT_EQ(pixmaps.size(), 1u);
    EXPECT_EQ(pixmaps[0].width, 3);
    EXPECT_EQ(pixmaps[0].height, 2);
    EXPECT_EQ(pixmaps[0].bytes, kArgb) << "A, R, G, B bytes per pixel, rows top-down";
    ToolTip tip;
    ASSERT_TRUE(host.Tip(service, &tip));
    EXPECT_EQ(tip.title, "Talvix");

    // A new tip: the host is told and reads it.
    ASSERT_TRUE(Modify("Converting 40%"));
    // A fresh read on each pass, so the title printed on failure is the last one the host got.
    EXPECT_TRUE(PumpUntil([&] { return host.Tip(service, &tip) && tip.title == "Converting 40%"; }, 5s)) << tip.title;
    EXPECT_EQ(host.String(service, "Title"), "Converting 40%");
    // One tip change has to announce both properties, because the title follows the tip. Exactly
    // one of each is required, so a doubled signal fails as a missing one does.
    EXPECT_TRUE(PumpUntil(
        [&] {
            auto s = watcher.ItemSignals();
            return std::count(s.begin(), s.end(), "NewToolTip") == 1 && std::count(s.begin(), s.end(), "NewTitle") == 1;
        },
        5s));
    // The same tip again changes nothing the host must reread; a new picture does.
    ASSERT_TRUE(Modify("Converting 40%"));
    // NIF_ICON with a null handle takes the picture away, which the host sees as an empty pixmap
    // list.
    nid_.uFlags = NIF_ICON;
    nid_.hIcon = nullptr;
    ASSERT_TRUE(Shell_NotifyIcon(NIM_MODIFY, &nid_));
    EXPECT_TRUE(PumpUntil([&] { return host.Pixmaps(service, "IconPixmap").empty(); }, 5s));
    std::vector<std::string> s;
    // NewIcon is the marker that ends the wait. The repeated tip was set before the picture
    // changed, so a needless second NewToolTip should be in the list by now, and the count below
    // would show it.
    EXPECT_TRUE(PumpUntil(
        [&] {
            s = watcher.ItemSignals();
            return std::count(s.begin(), s.end(), "NewIcon") == 1;
        },
        5s));
    EXPECT_EQ(std::count(s.begin(), s.end(), "NewToolTip"), 1);
    EXPECT_EQ(watcher.Registrations().size(), 1u) << "an update is no new item";
}

TEST_F(StatusNotifierTest, TheHostsClicksReachTheWindowAsTheTraysMouseMessagesOnItsThread) {
    PrivateBus bus;
    ASSERT_TRUE(bus.ok());
    StandInWatcher watcher(bus.address());
    HostCalls host(bus.address());
    ASSERT_TRUE(Shell_NotifyIcon(NIM_ADD, &nid_));
    const std::string service = HeldItem(watcher);
    ASSERT_FALSE(service.empty());

    // Each row gives the host's method, the screen point it passes and the mouse messages the
    // window must get, in order. Activate yields a whole double click, so an owner that reacts to
    // WM_LBUTTONDBLCLK answers to it; the other two both yield a right click.
    const struct {
        const char* method;
        POINT at;
        std::vector<UINT> mouse;
    } rows[] = {
        {"Activate", {40, 700}, {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}}, // a double click
        {"ContextMenu", {1200, 10}, {WM_RBUTTONDOWN, WM_RBUTTONUP}},
        {"SecondaryActivate", {300, 20}, {WM_RBUTTONDOWN, WM_RBUTTONUP}},
    };
    for (auto& r : rows) {
        g_events.clear();
        ASSERT_TRUE(host.Call(service, r.method, r.at.x, r.at.y)) << r.method;
        // At least the expected number ends the wait. A surplus message therefore doesn't run into
        // the timeout but shows up in the comparison of the whole sequence below.
        EXPECT_TRUE(PumpUntil([&] { return g_events.size() >= r.mouse.size(); }, 5s)) << r.method;
        std::vector<UINT> seen;
        for (const Event& e : g_events) {
            seen.push_back(e.mouse);
            EXPECT_EQ(e.id, kId);
            EXPECT_EQ(e.thread, GetCurrentThreadId()) << "delivered on the window's own thread";
            EXPECT_EQ(e.cursor.x, r.at.x) << "the cursor stands where the host was clicked";
            EXPECT_EQ(e.cursor.y, r.at.y);
        }
        EXPECT_EQ(seen, r.mouse) << r.method;
    }
    EXPECT_FALSE(host.Call(service, "NoSuchMethod", 0, 0));
}

TEST_F(StatusNotifierTest, HiddenAndDeletedIconsLeaveTheBus) {
    PrivateBus bus;
    ASSERT_TRUE(bus.ok());
    StandInWatcher watcher(bus.address());
    HostCalls host(bus.address());

    // Added to the flags from SetUp, so the message, icon and tip are still taken along with the
    // hidden state.
    nid_.uFlags |= NIF_STATE;
    nid_.dwState = nid_.dwStateMask = NIS_HIDDEN;
    ASSERT_TRUE(Shell_NotifyIcon(NIM_ADD, &nid_)); // added hidden: not on the bus
    ASSERT_TRUE(SetHidden(false));
    const std::string first = HeldItem(watcher);
    ASSERT_FALSE(first.empty());

    ASSERT_TRUE(SetHidden(true));
    // Both ends are checked: the item's name has lost its owner on the bus, and the watcher has
    // dropped it from its list.
    EXPECT_TRUE(PumpUntil([&] { return !host.HasOwner(first) && watcher.Registered().empty(); }, 5s));
    EXPECT_FALSE(TrayShownOnDesktop());
    ASSERT_TRUE(SetHidden(false));
    const std::string second = HeldItem(watcher);
    ASSERT_FALSE(second.empty()) << "shown again";

    ASSERT_TRUE(Shell_NotifyIcon(NIM_DELETE, &nid_));
    EXPECT_TRUE(PumpUntil([&] { return !host.HasOwner(second) && watcher.Registered().empty(); }, 5s));
    EXPECT_FALSE(TrayShownOnDesktop());
    // One registration for each time the icon was shown. Adding it hidden made none, the first
    // showing made one and the second another, so hiding and showing again registers anew.
    EXPECT_EQ(watcher.Registrations().size(), 2u);
}

// The watcher may come after the item, go, and come back (a desktop restarting its panel); the item
// is shown only while one holds it and a host is there.
TEST_F(StatusNotifierTest, TheItemFollowsTheWatcherAndTheHost) {
    PrivateBus bus;
    ASSERT_TRUE(bus.ok());
    ASSERT_TRUE(Shell_NotifyIcon(NIM_ADD, &nid_));
    PumpFor(200ms); // nothing shows it meanwhile
    EXPECT_FALSE(TrayShownOnDesktop()) << "no watcher yet";
    {
        // The false starts the watcher without a host. The item registers all the same, but being
        // held by a watcher isn't enough to count as shown.
        StandInWatcher watcher(bus.address(), false);
        EXPECT_TRUE(PumpUntil([&] { return watcher.Registered().size() == 1; }, 5s))
            << "registered once a watcher came";
        PumpFor(200ms); // nothing shows it meanwhile
        EXPECT_FALSE(TrayShownOnDesktop()) << "the watcher has no host";
        watcher.SetHostRegistered(true);
        EXPECT_TRUE(PumpUntil([] { return TrayShownOnDesktop(); }, 5s));
    }
    // The end of the block destroyed the watcher, while the icon itself stays added and is ready
    // for the next one.
    EXPECT_TRUE(PumpUntil([] { return !TrayShownOnDesktop(); }, 5s)) << "the watcher left";
    StandInWatcher again(bus.address());
    EXPECT_FALSE(HeldItem(again).empty()) << "registered with the new watcher";
}

// Without a session bus (or with one nobody listens on) the icons are kept and deliver their callbacks
// as before, nothing shows them, and no call waits.
TEST_F(StatusNotifierTest, WithoutABusTheIconsAreKeptAsBefore) {
    const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const char* oldRuntime = std::getenv("XDG_RUNTIME_DIR");
    // Copied because setenv may invalidate the pointers getenv returned. Afterwards old and
    // oldRuntime serve only to tell a variable that was unset from one that was set.
    const std::string oldAddress = old ? old : "", oldRuntimeDir = oldRuntime ? oldRuntime : "";
    const std::string empty = std::filesystem::temp_directory_path() / ("tlx-nobus-" + std::to_string(getpid()));
    std::filesystem::create_directories(empty);
    // An empty folder, so that a search of the runtime folder can't find the real session's bus on
    // the machine running the test.
    setenv("XDG_RUNTIME_DIR", empty.c_str(), 1);
    for (const char* address : {"", "unix:path=/nonexistent/tlx/bus"}) {
        setenv("DBUS_SESSION_BUS_ADDRESS", address, 1);
        const auto start = std::chrono::steady_clock::now();
        // Modify changed the tip and narrowed the flags in the previous round, so both are set
        // again before each add.
        std::strcpy(nid_.szTip, "Talvix");
        nid_.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
        ASSERT_TRUE(Shell_NotifyIcon(NIM_ADD, &nid_)) << address;
        EXPECT_TRUE(Modify("Converting"));
        auto icons = tlx::user::TrayIcons();
        ASSERT_EQ(icons.size(), 1u);
        EXPECT_EQ(icons[0].tip, "Converting");
        g_events.clear();
        // Plays the part of the user's click, as there is no host to send one.
        EXPECT_TRUE(tlx::user::InputTrayEvent(owner_, kId, WM_LBUTTONDBLCLK));
        EXPECT_TRUE(PumpUntil([] { return g_events.size() == 1; }, 1s));
        // Measured before the fixed wait below, so the limit covers just the add, the change and
        // the delivered callback.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 250ms) << address;
        PumpFor(100ms); // nothing shows it meanwhile
        EXPECT_FALSE(TrayShownOnDesktop()) << address;
        // Each round must end without icons, since the next one expects to find exactly one.
        EXPECT_TRUE(Shell_NotifyIcon(NIM_DELETE, &nid_));
    }
    if (old)
        setenv("DBUS_SESSION_BUS_ADDRESS", oldAddress.c_str(), 1);
    else
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
    if (oldRuntime)
        setenv("XDG_RUNTIME_DIR", oldRuntimeDir.c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
    std::filesystem::remove_all(empty);
}

// A login whose bus is only the socket in the runtime folder (no address in the environment); the
// folder's name holds a space.
TEST_F(StatusNotifierTest, TheBusOfTheRuntimeFolderIsFound) {
    PrivateBus bus(true);
    ASSERT_TRUE(bus.ok());
    // With the variable unset, the item has only the runtime folder to find the bus by. The
    // watcher is handed the address directly and doesn't depend on that search.
    ASSERT_EQ(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr);
    StandInWatcher watcher(bus.address());
    ASSERT_TRUE(Shell_NotifyIcon(NIM_ADD, &nid_));
    EXPECT_FALSE(HeldItem(watcher).empty());
}

} // namespace
