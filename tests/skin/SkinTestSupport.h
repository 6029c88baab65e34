// Small skin folders written at test time, and pixel checks on memory DCs.
#pragma once

#include "platform/gdi/Surface.h"
#include "platform/imaging/BmpCodec.h"
#include "platform/imaging/CxImage.h"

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
        std::ofstream(path_ + "/" + name, std::ios::binary).write((const char*)bytes.data(), (std::streamsize)bytes.size());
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
