// Dialog and menu templates (plain and extended forms) from resources: the dialog is built with
// its controls and destroyed, the menu loaded and destroyed.
#include "FuzzSupport.h"

#include "platform/user/Dialog.h"
#include "platform/user/Display.h"
#include "platform/user/Menus.h"
#include "platform/user/User.h"
#include "platform/win32/Resource.h"

#include <vector>

namespace {

int anchor;

INT_PTR CALLBACK Quiet(HWND, UINT, WPARAM, LPARAM) {
    return FALSE;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A small screen: a window's drawing surface is bounded by it, so every input paints little.
    static const bool screen = (tlx::user::SetScreenSize(320, 240), true);
    (void)screen;
    static std::vector<BYTE> held; // resources must outlive their registration
    held.assign(data, data + size);
    const TlxResourceRecord records[] = {
        {RT_DIALOG, MAKEINTRESOURCE(1), 0, held.data(), static_cast<DWORD>(held.size())},
        {RT_MENU, MAKEINTRESOURCE(1), 0, held.data(), static_cast<DWORD>(held.size())},
    };
    TlxRegisterResources(&anchor, records, 2);
    HINSTANCE instance = reinterpret_cast<HINSTANCE>(TlxResourceModuleOf(&anchor));
    if (HWND dialog = CreateDialogParam(instance, MAKEINTRESOURCE(1), nullptr, Quiet, 0))
        DestroyWindow(dialog);
    if (HMENU menu = LoadMenu(instance, MAKEINTRESOURCE(1)))
        DestroyMenu(menu);
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&m);
    return 0;
}
