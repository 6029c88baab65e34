// Windows BMP files as outside input: every header field, palette count, size and RLE run is checked
// before it is used; a file that breaks a rule is refused with a reason, never read past its end.
#pragma once

#include "platform/win32/WinTypes.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace tlx::imaging {

// The largest side a picture may have, and the largest pixel count (64 Mpixel).
constexpr int kMaxBmpSide = 16384;
constexpr long long kMaxBmpPixels = 64LL * 1024 * 1024;
// Run-length data describes at most 255 pixels in two bytes; a picture claiming more than this many
// pixels per byte of its runs (beyond a small picture's worth) is refused before it is allocated.
constexpr long long kMaxRlePixelsPerByte = 256;
constexpr long long kRleFreePixels = 256LL * 256;

struct BmpPixels {
    int width = 0;
    int height = 0;
    int bitCount = 0;         // as stored: 1, 4, 8 or 24
    bool greyPalette = false; // 8 bits with a palette whose every entry is a grey
    std::vector<DWORD> bgrx;  // top-down, 0x00RRGGBB per pixel
};

struct BmpInfo {
    int width = 0;
    int height = 0;
    int bitCount = 0;         // as stored: 1, 4, 8 or 24
    bool greyPalette = false; // 8 bits with a palette whose every entry is a grey
};
// Where a picture's pixels go: its first row (null: no memory for it) and the pixels from one row to
// the next.
struct BmpRows {
    DWORD* first = nullptr;
    size_t pitch = 0;
};
using BmpTarget = std::function<BmpRows(int width, int height)>;

// Decodes the bytes of a .bmp file into the rows the target gives for its size, top-down 0x00RRGGBB,
// once the file's headers and sizes have passed their checks. False with `why` set when the file is
// refused; the rows may then hold part of the picture.
bool DecodeBmpInto(const BYTE* data, size_t size, BmpInfo& info, const BmpTarget& target, std::string& why,
                   long long maxPixels = kMaxBmpPixels);
// What CheckBmp found of a file.
enum class BmpCheck {
    Refused,   // `why` says why
    Decodable, // an uncompressed 24-bit picture that passed every check: decoding it cannot be refused
    Other,     // another kind of picture, whose pixels must be decoded to know whether it is refused
};
// Checks the bytes of a .bmp file as DecodeBmpInto does before it decodes, and tells the picture's
// size in `info` when Decodable, without touching the pixels.
BmpCheck CheckBmp(const BYTE* data, size_t size, BmpInfo& info, std::string& why, long long maxPixels = kMaxBmpPixels);
// Decodes the bytes of a .bmp file. False with `why` set when the file is refused, among others for
// a picture of more than `maxPixels` pixels.
bool DecodeBmp(const BYTE* data, size_t size, BmpPixels& out, std::string& why, long long maxPixels = kMaxBmpPixels);

// A 24-bit BI_RGB file of top-down 0x00RRGGBB pixels.
std::vector<BYTE> EncodeBmp24(int width, int height, const DWORD* bgrx);
// An 8-bit file with the linear grey palette (index = level) of top-down grey levels.
std::vector<BYTE> EncodeBmp8Grey(int width, int height, const BYTE* levels);

} // namespace tlx::imaging
