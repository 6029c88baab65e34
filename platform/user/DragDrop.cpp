// Dropped files: a small record per drop, handed to the window in WM_DROPFILES and freed by DragFinish.
#include "platform/user/ShellApi.h"
#include "platform/user/UserInternal.h"

#include <cstring>
#include <set>

namespace tlx::user {

namespace {
// Keeps each drop as a heap record whose address doubles as the HDROP. MakeDrop registers the
// record in a locked set, the query calls look the handle up there before reading it, and
// DragFinish unregisters and deletes it, so a record lives until DragFinish is called for it.
struct Drop {
    std::vector<std::string> files;
    POINT pt;
};
std::mutex g_dropLock;
std::set<Drop*> g_drops; // only records made here are accepted back

Drop* Check(HDROP h) {
    std::lock_guard<std::mutex> g(g_dropLock);
    auto* d = reinterpret_cast<Drop*>(h);
    return g_drops.count(d) ? d : nullptr;
}
} // namespace

HDROP MakeDrop(const std::vector<std::string>& windowsPaths, POINT client) {
    auto* d = new Drop{windowsPaths, client};
    std::lock_guard<std::mutex> g(g_dropLock);
    g_drops.insert(d);
    return reinterpret_cast<HDROP>(d);
}

} // namespace tlx::user

using namespace tlx::user;

void DragAcceptFiles(HWND hwnd, BOOL accept) {
    DWORD ex = static_cast<DWORD>(GetWindowLong(hwnd, GWL_EXSTYLE));
    SetWindowLong(hwnd, GWL_EXSTYLE, static_cast<LONG>(accept ? (ex | WS_EX_ACCEPTFILES) : (ex & ~WS_EX_ACCEPTFILES)));
}

// Index 0xFFFFFFFF asks for the number of files. A null buffer asks for the path's length in bytes
// without the terminator, so the caller allocates one more.
UINT DragQueryFile(HDROP drop, UINT index, LPSTR buffer, UINT size) {
    Drop* d = Check(drop);
    if (!d)
        return 0;
    if (index == 0xFFFFFFFF)
        return static_cast<UINT>(d->files.size());
    if (index >= d->files.size())
        return 0;
    const std::string& f = d->files[index];
    if (!buffer)
        return static_cast<UINT>(f.size());
    return static_cast<UINT>(CopyToBuffer(f, buffer, size));
}

BOOL DragQueryPoint(HDROP drop, LPPOINT pt) {
    Drop* d = Check(drop);
    if (!d || !pt)
        return FALSE;
    *pt = d->pt;
    return TRUE;
}

void DragFinish(HDROP drop) {
    Drop* d = Check(drop);
    if (!d)
        return;
    {
        std::lock_guard<std::mutex> g(g_dropLock);
        // Taken out of the set before the delete, so Check does not find a freed record.
        g_drops.erase(d);
    }
    delete d;
}
