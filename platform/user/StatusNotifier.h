// The tray icons on the desktop's status-notifier facility: each visible icon is an item on the D-Bus
// session bus, registered with the desktop's watcher. Everything on the bus happens on a thread of its
// own, started with the first item; callers only hand over what the item shows and never wait for the bus.
// The item's methods come back to the icon's window as its callback message (InputTrayEvent).
#pragma once

#include "platform/user/User.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tlx::user {

struct NotifierItem {
    HWND hwnd = nullptr;
    UINT id = 0;
    std::string title; // the icon's tip
    int width = 0, height = 0;
    std::vector<uint8_t> argb; // width * height pixels, top-down, A R G B bytes (network byte order)
};

// The session bus of this login, from the environment: DBUS_SESSION_BUS_ADDRESS, else the socket
// $XDG_RUNTIME_DIR/bus when it exists. Empty when there is none (nothing is started to make one).
std::string SessionBusAddress();
// Shows the item on the bus at `busAddress`, or updates what an item already shown shows (its bus stays).
void NotifierPublish(const NotifierItem& item, const std::string& busAddress);
// Takes the item off the bus; nothing when it is not there.
void NotifierWithdraw(HWND hwnd, UINT id);
// True while a watcher holds at least one item and says a host shows them.
bool NotifierHeld();

} // namespace tlx::user
