// Accelerator tables and their translation into commands.
#include "platform/user/Accelerators.h"
#include "platform/user/UserInternal.h"
#include "platform/win32/Resource.h"

#include <map>

namespace {

// Keeps accelerator tables in a process-wide map keyed by generated handle values, and turns key
// messages into WM_COMMAND. Tables enter through Store, whether parsed from a resource or copied
// from an array, and readers get their own copy through Lookup. The mutex covers both the map and
// the handle counter, and is held just for the map access.
std::mutex g_lock;
std::map<uintptr_t, std::vector<ACCEL>> g_tables;
uintptr_t g_next = 0x40010;

HACCEL Store(std::vector<ACCEL> entries) {
    std::lock_guard<std::mutex> g(g_lock);
    uintptr_t h = g_next;
    g_next += 4;
    g_tables[h] = std::move(entries);
    return reinterpret_cast<HACCEL>(h);
}

// Copies the table out so that TranslateAccelerator can send its message without the lock; a
// command handler that creates or destroys a table would otherwise deadlock on the non-recursive
// mutex.
bool Lookup(HACCEL table, std::vector<ACCEL>* out) {
    std::lock_guard<std::mutex> g(g_lock);
    auto it = g_tables.find(reinterpret_cast<uintptr_t>(table));
    if (it == g_tables.end())
        return false;
    *out = it->second;
    return true;
}

} // namespace

// The resource form: 8-byte records (flags, key, command, padding); the last has flag 0x80.
HACCEL LoadAccelerators(HINSTANCE instance, LPCSTR name) {
    auto module = reinterpret_cast<HMODULE>(instance);
    HRSRC res = FindResource(module, name, RT_ACCELERATOR);
    if (!res)
        return nullptr;
    auto* p = static_cast<const BYTE*>(LockResource(LoadResource(module, res)));
    DWORD size = SizeofResource(module, res);
    std::vector<ACCEL> entries;
    for (DWORD off = 0; p && off + 8 <= size; off += 8) {
        WORD flags = static_cast<WORD>(p[off] | (p[off + 1] << 8));
        // Masking with 0x7F drops the end marker: flags 0x8D are stored as 0x0D, that is FVIRTKEY,
        // FSHIFT and FCONTROL.
        ACCEL a{static_cast<BYTE>(flags & 0x7F), static_cast<WORD>(p[off + 2] | (p[off + 3] << 8)),
                static_cast<WORD>(p[off + 4] | (p[off + 5] << 8))};
        entries.push_back(a);
        if (flags & 0x80)
            break;
    }
    if (entries.empty())
        return nullptr;
    return Store(std::move(entries));
}

HACCEL CreateAcceleratorTable(LPACCEL entries, int count) {
    if (!entries || count <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return Store(std::vector<ACCEL>(entries, entries + count));
}

BOOL DestroyAcceleratorTable(HACCEL table) {
    std::lock_guard<std::mutex> g(g_lock);
    return g_tables.erase(reinterpret_cast<uintptr_t>(table)) ? TRUE : FALSE;
}

int CopyAcceleratorTable(HACCEL table, LPACCEL entries, int count) {
    std::vector<ACCEL> t;
    if (!Lookup(table, &t))
        return 0;
    // Without a buffer the call reports the table's size, so a caller can allocate first.
    if (!entries)
        return static_cast<int>(t.size());
    int n = std::min(count, static_cast<int>(t.size()));
    std::copy(t.begin(), t.begin() + n, entries);
    return n;
}

int TranslateAccelerator(HWND hwnd, HACCEL table, LPMSG msg) {
    std::vector<ACCEL> t;
    if (!msg || !hwnd || !Lookup(table, &t))
        return 0;
    UINT m = msg->message;
    bool keyDown = m == WM_KEYDOWN || m == WM_SYSKEYDOWN;
    bool charMsg = m == WM_CHAR || m == WM_SYSCHAR;
    if (!keyDown && !charMsg)
        return 0;
    BYTE state = 0;
    if (GetKeyState(VK_SHIFT) < 0)
        state |= FSHIFT;
    if (GetKeyState(VK_CONTROL) < 0)
        state |= FCONTROL;
    if (GetKeyState(VK_MENU) < 0)
        state |= FALT;
    for (const ACCEL& a : t) {
        bool match;
        // A virtual-key entry needs exactly its modifiers: 0x09 (FVIRTKEY and FCONTROL) matches
        // state 0x08 but not 0x0C, where Shift is down too. A character entry compares Alt alone,
        // since Shift has already shaped the character.
        if (a.fVirt & FVIRTKEY)
            match = keyDown && a.key == msg->wParam && (a.fVirt & (FSHIFT | FCONTROL | FALT)) == state;
        else
            match = charMsg && a.key == msg->wParam && ((a.fVirt & FALT) != 0) == ((state & FALT) != 0);
        if (!match)
            continue;
        SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(a.cmd, 1), 0);
        return 1;
    }
    return 0;
}
