// Pictures from outside: BMP, ICO and CUR files, icon and cursor images from resources, and packed
// DIBs as bitmap resources.
#include "FuzzSupport.h"

#include "platform/gdi/Gdi.h"
#include "platform/gdi/Icon.h"
#include "platform/win32/Resource.h"

#include <vector>

namespace {
int anchor;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::windowsPath(fuzz::writeInput("input.bmp", data, size));
    if (HANDLE h = LoadImage(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE))
        DeleteObject(h);
    if (HANDLE h = LoadImage(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION))
        DeleteObject(h);
    if (HANDLE h = LoadImage(nullptr, path.c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE))
        DestroyIcon(static_cast<HICON>(h));
    if (HANDLE h = LoadImage(nullptr, path.c_str(), IMAGE_CURSOR, 0, 0, LR_LOADFROMFILE))
        DestroyCursor(static_cast<HCURSOR>(h));
    if (HCURSOR h = LoadCursorFromFile(path.c_str()))
        DestroyCursor(h);
    if (HICON h = CreateIconFromResourceEx(data, static_cast<DWORD>(size), TRUE, 0x30000, 0, 0, 0))
        DestroyIcon(h);
    if (HICON h = CreateIconFromResourceEx(data, static_cast<DWORD>(size), FALSE, 0x30000, 0, 0, 0))
        DestroyCursor(h);

    // The same bytes as a packed DIB in a bitmap resource (kept alive until the next input).
    static std::vector<BYTE> held;
    held.assign(data, data + size);
    const TlxResourceRecord record{RT_BITMAP, MAKEINTRESOURCE(1), 0, held.data(), static_cast<DWORD>(held.size())};
    TlxRegisterResources(&anchor, &record, 1);
    HINSTANCE instance = reinterpret_cast<HINSTANCE>(TlxResourceModuleOf(&anchor));
    if (HBITMAP h = LoadBitmap(instance, MAKEINTRESOURCE(1)))
        DeleteObject(h);
    if (HANDLE h = LoadImage(instance, MAKEINTRESOURCE(1), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION))
        DeleteObject(h);
    return 0;
}
