// Small skin folders written at test time, and pixel checks on memory DCs.
#pragma once

#include "platform/gdi/Surface.h"
#include "platform/imaging/BmpCodec.h"
#include "platform/imaging/CxImage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace skintest {

class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tlx skin.XXXXXX").string();
        path_ = mkdtemp(pattern.data());
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }
    // The folder (or a name in it) as a Windows-form path on drive Z:.
    std::string windows(const std::string& name = "") const {
        std::string out = "Z:";
        for (char c : path_ + (name.empty() ? "" : "/" + name))
            out += c == '/' ? '\\' : c;
        return out;
    }
    void Write(const std::string& name, const std::vector<BYTE>& bytes) const {
        std::filesystem::create_directories(std::filesystem::path(path_ + "/" + name).parent_path());
        std::ofstream(path_ + "/" + name, std::ios::binary)
            .write((const char*)bytes.data(), (std::streamsize)bytes.size());
    }
    void WriteText(const std::string& name, const std::string& text) const {
        Write(name, std::vector<BYTE>(text.begin(), text.end()));
    }
    std::vector<BYTE> Read(const std::string& name) const {
        std::ifstream in(path_ + "/" + name, std::ios::binary);
        return std::vector<BYTE>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

private:
    std::string path_;
};

// A w x h 24-bit picture of one colour (0x00RRGGBB).
inline std::vector<BYTE> Solid(int w, int h, DWORD rgb) {
    std::vector<DWORD> px((size_t)w * h, rgb);
    return tlx::imaging::EncodeBmp24(w, h, px.data());
}

// A w x h 8-bit grey picture from top-down levels.
inline std::vector<BYTE> Grey(int w, int h, const std::vector<BYTE>& levels) {
    return tlx::imaging::EncodeBmp8Grey(w, h, levels.data());
}

// A memory DC over a 32-bit bitmap filled with `fill`, with its pixels readable.
class Canvas {
public:
    Canvas(int w, int h, DWORD fill = 0) {
        bitmap_ = CreateSurfaceBitmap(w, h);
        GetSurface(bitmap_, &surface_);
        dc_ = CreateCompatibleDC(nullptr);
        old_ = SelectObject(dc_, bitmap_);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                surface_.pixels[y * surface_.pitch + x] = fill;
    }
    ~Canvas() {
        SelectObject(dc_, old_);
        DeleteDC(dc_);
        DeleteObject(bitmap_);
    }
    HDC dc() const { return dc_; }
    HBITMAP bitmap() const { return bitmap_; }
    DWORD At(int x, int y) const { return surface_.pixels[y * surface_.pitch + x] & 0xFFFFFF; }

private:
    HBITMAP bitmap_;
    GdiSurface surface_{};
    HDC dc_;
    HGDIOBJ old_;
};

} // namespace skintest

#include "platform/user/Display.h"
#include "platform/user/User.h"
#include "platform/win32/DrivePaths.h"
#include "tests/support/TestPaths.h"

namespace skintest {

// The generated skins folder (<build>/skin, beside <build>/tests/skin) in Windows form.
inline std::string SkinsFolder() {
    return WindowsPathFromLinux(
        (std::filesystem::path(TLX_TEST_BINARY_DIR) / ".." / ".." / "skin").lexically_normal().string());
}

// A top-level window that records the commands its children send it.
class RecordingParent {
public:
    struct Command {
        WPARAM wParam;
        LPARAM lParam;
        HWND capture; // the mouse capture while the command ran
    };
    RecordingParent(int x, int y, int w, int h) {
        static bool registered = false;
        if (!registered) {
            WNDCLASS wc{};
            wc.lpfnWndProc = Proc;
            wc.lpszClassName = "TlxSkinTestParent";
            wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
            RegisterClass(&wc);
            registered = true;
        }
        hwnd = CreateWindowEx(0, "TlxSkinTestParent", "", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, x, y, w, h, nullptr,
                              nullptr, nullptr, nullptr);
        SetWindowLongPtr(hwnd, GWLP_USERDATA, (LONG_PTR)this);
    }
    ~RecordingParent() { DestroyWindow(hwnd); }
    HWND Child(const char* cls, int id, int x, int y, int w, int h, DWORD style = 0, const char* text = "") {
        return CreateWindowEx(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, hwnd, (HMENU)(INT_PTR)id,
                              nullptr, nullptr);
    }
    HWND hwnd = nullptr;
    std::vector<Command> commands;
    std::vector<UINT> scrolls; // WM_HSCROLL wParam values

private:
    static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
        auto* self = (RecordingParent*)GetWindowLongPtr(h, GWLP_USERDATA);
        if (self && m == WM_COMMAND)
            self->commands.push_back({w, l, GetCapture()});
        if (self && m == WM_HSCROLL)
            self->scrolls.push_back((UINT)w);
        return DefWindowProc(h, m, w, l);
    }
};

inline void Pump() {
    MSG m;
    int guard = 0;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (++guard > 100000) {
            ADD_FAILURE() << "messages keep coming: " << m.message;
            return;
        }
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
}

// Synthesised pointer input at a client point of `hwnd`.
inline POINT ScreenOf(HWND hwnd, int x, int y) {
    POINT p{x, y};
    ClientToScreen(hwnd, &p);
    return p;
}
inline void MoveTo(HWND hwnd, int x, int y) {
    tlx::user::InputMouseMove(ScreenOf(hwnd, x, y));
    Pump();
}
inline void Button(HWND hwnd, int x, int y, bool down, tlx::user::MouseButton b = tlx::user::MouseButton::Left) {
    tlx::user::InputMouseButton(b, down, ScreenOf(hwnd, x, y));
    Pump();
}

} // namespace skintest
