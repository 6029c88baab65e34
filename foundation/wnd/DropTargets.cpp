// The drop-target registry: a registered window is subclassed, and every drop of files on it is filtered
// and handed to its listener.
#include "foundation/FileFilterPatterns.h"
#include "foundation/wnd/FileDialogs.h"

#include <string>

namespace {

struct DropTarget {
    HWND window = nullptr;
    // The procedure that was replaced; null until the window is subclassed.
    WNDPROC previous = nullptr;
    CString filter;
    xFilePath::DropNotify* listener = nullptr;
};

// Built on first use and shared by the registration functions and the window procedure.
xMap<HWND, HWND, DropTarget, const DropTarget&>& Registry() {
    static xMap<HWND, HWND, DropTarget, const DropTarget&> registry;
    return registry;
}

LRESULT CALLBACK DropTargetWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    DropTarget* entry = Registry().Find(window);
    if (!entry)
        return DefWindowProc(window, message, wParam, lParam);
    // Copied out because the entry may be removed while the previous procedure runs.
    WNDPROC previous = entry->previous;
    if (message == WM_DROPFILES) {
        xArray<xFilePath, LPCSTR> files;
        CollectDroppedFiles(reinterpret_cast<HDROP>(wParam), files,
                            entry->filter.IsEmpty() ? nullptr : LPCSTR(entry->filter));
        DragFinish(reinterpret_cast<HDROP>(wParam)); // the drop record is the receiver's to free
        // The listener comes last, with its own list of paths, so it does not depend on the freed
        // drop record.
        if (entry->listener)
            entry->listener->OnDrop(window, files);
        return 0;
    } else if (message == WM_DESTROY) {
        // The previous procedure handles the message while the window is still registered; only
        // then is it put back and the entry dropped. A stale entry would keep a later window with
        // the same handle value from being subclassed.
        LRESULT result = CallWindowProc(previous, window, message, wParam, lParam);
        SetWindowLongPtr(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
        Registry().RemoveKey(window);
        return result;
    }
    return CallWindowProc(previous, window, message, wParam, lParam);
}

} // namespace

bool RegisterDropTarget(HWND window, xFilePath::DropNotify* listener, LPCSTR filter, int) {
    bool created = false;
    DropTarget& entry = Registry().GetOrAddAssoc(window, &created)->value;
    entry.filter = filter ? filter : "";
    entry.window = window;
    DragAcceptFiles(window, TRUE);
    // Registering a window again only replaces its filter and listener. Subclassing twice would
    // store DropTargetWndProc as its own predecessor, and calls would never end.
    if (!entry.previous)
        entry.previous = reinterpret_cast<WNDPROC>(
            SetWindowLongPtr(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(DropTargetWndProc)));
    // Only the pointer is kept, so the listener must outlive the window or be replaced by another
    // registration.
    entry.listener = listener;
    return true;
}

bool IsDropTarget(HWND window) {
    return Registry().Find(window) != nullptr;
}

BOOL CollectDroppedFiles(HDROP drop, xArray<xFilePath, LPCSTR>& out, LPCSTR filter) {
    xArray<CString, LPCSTR> names;
    // The index 0xFFFFFFFF asks for the number of files.
    UINT count = DragQueryFile(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        // The length leaves out the closing zero, so the buffer is one byte longer and is cut back
        // after the read.
        UINT length = DragQueryFile(drop, i, nullptr, 0);
        std::string name(size_t(length) + 1, '\0');
        DragQueryFile(drop, i, name.data(), length + 1);
        name.resize(length);
        names.Add(name.c_str());
    }
    return CollectDroppedFiles(names, out, filter);
}
