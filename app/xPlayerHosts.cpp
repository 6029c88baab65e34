/*
 * Subclasses host windows and passes control updates on to them. Two maps have to stay in step:
 * the object's own, from host to the procedure it replaced, and one shared by all objects, from
 * host to owning object. AddHost fills both and Detach empties both. An incoming message reaches
 * HostProc, which finds the object through the shared map and the procedure to pass on to through
 * the object's map. Outgoing calls walk the object's map and turn a control index into an id,
 * which is 0 until SetControls has run.
 */
#include "app/xPlayerHosts.h"

#include "platform/user/Dialog.h"
#include "platform/user/UserStyles.h"

#include <cstdio>

namespace {

// Which player hosts a window, for the installed host procedure.
xMap<HWND, HWND, xPlayerHosts*, xPlayerHosts*>& Owners() {
    static xMap<HWND, HWND, xPlayerHosts*, xPlayerHosts*> owners(10);
    return owners;
}

} // namespace

xPlayerHosts::~xPlayerHosts() {
    // Detach removes the node it is given, so the loop takes the head afresh each time instead of
    // stepping along the list.
    while (m_mapHosts.GetHead())
        Detach(m_mapHosts.GetHead()->key);
}

void xPlayerHosts::SetControls(const int ids[ControlCount]) {
    for (int i = 0; i < ControlCount; ++i)
        m_ids[i] = ids[i];
}

bool xPlayerHosts::AddHost(HWND host) {
    if (!host || HasHost(host) || !IsWindow(host))
        return false;
    auto previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtr(host, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&xPlayerHosts::HostProc)));
    m_mapHosts[host] = previous;
    Owners()[host] = this;
    return true;
}

void xPlayerHosts::Detach(HWND host) {
    WNDPROC* previous = m_mapHosts.Find(host);
    if (!previous)
        return;
    // The old procedure is read through a pointer into the map, so this has to come before
    // RemoveKey. A window already gone is only dropped from the maps.
    if (IsWindow(host))
        SetWindowLongPtr(host, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(*previous));
    m_mapHosts.RemoveKey(host);
    Owners().RemoveKey(host);
}

LRESULT CALLBACK xPlayerHosts::HostProc(HWND host, UINT message, WPARAM wParam, LPARAM lParam) {
    try {
        xPlayerHosts** found = Owners().Find(host);
        if (!found)
            return DefWindowProc(host, message, wParam, lParam);
        xPlayerHosts* hosts = *found;
        const WNDPROC previous = *hosts->m_mapHosts.Find(host);
        if (hosts->m_pHandler)
            hosts->m_pHandler->OnHostMessage(host, message, wParam, lParam);
        // The handler may have let the host go; its procedure is still the one to call.
        const LRESULT result = CallWindowProc(previous, host, message, wParam, lParam);
        // The window's last message: the host leaves, so no dead host stays listed.
        if (message == WM_NCDESTROY) {
            // Looked up again because the handler or the host's procedure may have detached the
            // host meanwhile.
            if (xPlayerHosts** still = Owners().Find(host))
                (*still)->Detach(host);
        }
        return result;
    } catch (...) {
        // An exception must not pass through the system code that called this procedure.
        return 0;
    }
}

LRESULT xPlayerHosts::Send(int index, UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    const int id = GetControl(index);
    for (auto* node = m_mapHosts.GetHead(); node;) {
        auto* next = node->pNext; // a message may destroy a host
        result = SendDlgItemMessage(node->key, id, message, wParam, lParam);
        node = next;
    }
    return result;
}

void xPlayerHosts::SetText(int index, LPCSTR text) {
    const int id = GetControl(index);
    for (auto* node = m_mapHosts.GetHead(); node; node = node->pNext)
        SetDlgItemText(node->key, id, text ? text : "");
}

void xPlayerHosts::Enable(std::initializer_list<int> indices, bool enable) {
    for (int index : indices) {
        const int id = GetControl(index);
        // Leaves the whole call, not just this index: with {Play, Stop, Pause} and no id for Stop,
        // Pause stays as it was.
        if (id == 0)
            return;
        for (auto* node = m_mapHosts.GetHead(); node; node = node->pNext)
            EnableWindow(GetDlgItem(node->key, id), enable);
    }
}

CString PlayerTimeText(LONGLONG time) {
    // 36615000000 units give 3661 seconds and 50 hundredths, so the text is "01:01:01.50"; smaller
    // fractions are cut off, not rounded.
    const long long seconds = time / 10000000;
    const long long hundredths = time / 100000 % 100;
    char text[64];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld.%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60,
                  hundredths);
    return CString(text);
}
