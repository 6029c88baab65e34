#include "foundation/wnd/ShellHelpers.h"

#include "resources/resource.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <vector>

namespace {

// The state of long work on this thread: the owner windows of the work that runs (innermost last),
// a quit request met while pumping and the close requests held back for the owners.
struct LongWorkState {
    std::vector<HWND> owners;
    std::optional<WPARAM> keptQuit;
    std::vector<MSG> keptCloses;
};
thread_local LongWorkState t_work;

bool AddressesOwner(const MSG& msg) {
    for (HWND owner : t_work.owners)
        if (msg.hwnd && (msg.hwnd == owner || IsChild(owner, msg.hwnd)))
            return true;
    return false;
}

bool IsCloseRequest(const MSG& msg) {
    switch (msg.message) {
    case WM_CLOSE:
        return true;
    case WM_SYSCOMMAND:
        return (msg.wParam & 0xFFF0) == SC_CLOSE;
    case WM_COMMAND:
        return LOWORD(msg.wParam) == ID_APP_EXIT || LOWORD(msg.wParam) == IDCANCEL;
    default:
        return false;
    }
}

// True when the message is not to be dispatched now (a command or close request for an owner).
bool HoldBack(const MSG& msg) {
    if (t_work.owners.empty() || !AddressesOwner(msg))
        return false;
    if (IsCloseRequest(msg)) {
        t_work.keptCloses.push_back(msg);
        return true;
    }
    return msg.message == WM_COMMAND || msg.message == WM_SYSCOMMAND;
}

void RepostKept() {
    for (const MSG& msg : t_work.keptCloses)
        PostMessage(msg.hwnd, msg.message, msg.wParam, msg.lParam);
    t_work.keptCloses.clear();
    if (t_work.keptQuit) {
        PostQuitMessage(static_cast<int>(*t_work.keptQuit));
        t_work.keptQuit.reset();
    }
}

} // namespace

void PumpMessages(bool) {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            t_work.keptQuit = msg.wParam;
            continue;
        }
        if (HoldBack(msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    if (t_work.owners.empty())
        RepostKept();
}

LongWork::LongWork(HWND owner) : m_owner(owner), m_wasEnabled(owner && IsWindowEnabled(owner)) {
    t_work.owners.push_back(owner);
    if (m_wasEnabled)
        EnableWindow(owner, FALSE);
}

LongWork::~LongWork() {
    if (m_wasEnabled && IsWindow(m_owner)) {
        // What the user did on the owner since the work last looked at the screen was done while it was
        // disabled: it is read and dropped now, not taken as a click on the enabled window.
        PumpMessages();
        if (IsWindow(m_owner))
            EnableWindow(m_owner, TRUE);
    }
    // Works may end in any order: remove this one's entry.
    auto mine = std::find(t_work.owners.rbegin(), t_work.owners.rend(), m_owner);
    t_work.owners.erase(std::next(mine).base());
    if (t_work.owners.empty())
        RepostKept();
}
