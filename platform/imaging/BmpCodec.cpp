// BMP decoding and encoding with explicit widths and byte order.
#include "platform/imaging/BmpCodec.h"
#include "platform/gdi/DibHeader.h"
#include "platform/win32/ByteOrder.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace tlx::imaging {

namespace {

using tlx::bytes::Le32;

using tlx::bytes::AppendLe16;
using tlx::bytes::AppendLe32;

struct Header {
    // Width and height are 64 bits wide so that negating the lowest 32-bit height and multiplying
    // the sides cannot overflow.
    uint32_t headerSize = 0;
    int64_t width = 0, height = 0;
    uint32_t planes = 0, bitCount = 0, compression = 0, coloursUsed = 0;
    size_t tableAt = 0, entrySize = 4;
    size_t bitsAt = 0; // from the start of the file
};

// Always returns false, so a check can set the reason and leave in one statement.
bool Refuse(std::string& why, const char* reason) {
    why = reason;
    return false;
}

bool ReadHeader(const BYTE* d, size_t n, Header& h, std::string& why) {
    DWORD bitsOffset = 0;
    if (!gdi::ReadBmpFileHeader(d, n, bitsOffset))
        return Refuse(why, "not a BMP file");
    h.bitsAt = bitsOffset;
    h.headerSize = Le32(d + gdi::kBmpFileHeaderSize);
    const uint32_t s = h.headerSize;
    if (s != 12 && s != 40 && s != 52 && s != 56 && s != 108 && s != 124)
        return Refuse(why, "unknown header size");
    BITMAPINFOHEADER info;
    // The whole header must lie in the file, not just the fields used: a 40-byte header needs at
    // least 14 + 40 = 54 bytes.
    if (gdi::kBmpFileHeaderSize + (size_t)s > n ||
        !gdi::ReadDibHeader(d + gdi::kBmpFileHeaderSize, n - gdi::kBmpFileHeaderSize, info))
        return Refuse(why, "header truncated");
    h.width = info.biWidth;
    h.height = info.biHeight;
    h.planes = info.biPlanes;
    h.bitCount = info.biBitCount;
    h.compression = info.biCompression;
    h.coloursUsed = info.biClrUsed;
    // The core header is followed by 3-byte palette entries, the other headers by 4-byte ones.
    h.entrySize = s == gdi::kCoreHeaderSize ? 3 : 4;
    h.tableAt = gdi::kBmpFileHeaderSize + (size_t)s;
    if (h.planes != 1)
        return Refuse(why, "plane count is not 1");
    if (h.bitCount != 1 && h.bitCount != 4 && h.bitCount != 8 && h.bitCount != 24)
        return Refuse(why, "unsupported bits per pixel");
    const bool rle = h.compression == 1 || h.compression == 2;
    // Compression 1 goes only with 8 bits and compression 2 only with 4 bits; ReadRle relies on
    // this when it picks the index size from the bit count alone.
    if (h.compression != 0 && !(h.compression == 1 && h.bitCount == 8) && !(h.compression == 2 && h.bitCount == 4))
        return Refuse(why, "unsupported compression");
    if (rle && h.height < 0)
        return Refuse(why, "run-length data must be bottom-up");
    // A negative height marks rows stored top-down; the sign stays in `h.height` for the readers.
    const int64_t rows = h.height < 0 ? -h.height : h.height;
    // The sides are limited before they are multiplied, and the later conversions to int rely on
    // these limits.
    if (h.width < 1 || rows < 1 || h.width > kMaxBmpSide || rows > kMaxBmpSide || h.width * rows > kMaxBmpPixels)
        return Refuse(why, "picture size out of range");
    return true;
}

bool ReadPalette(const BYTE* d, size_t n, size_t bitsAt, const Header& h, std::vector<DWORD>& pal, std::string& why) {
    if (h.bitCount > 8)
        return true;
    const uint32_t most = 1u << h.bitCount;
    // Zero colours used means a full table, 16 entries at 4 bits. A shorter table is accepted, and
    // DecodeBmpInto then checks the indices against it.
    const uint32_t count = h.coloursUsed ? h.coloursUsed : most;
    if (count > most)
        return Refuse(why, "palette count exceeds the bit depth");
    // The table must end before the pixel data as well as inside the file.
    const size_t end = h.tableAt + (size_t)count * h.entrySize;
    if (end > bitsAt || end > n)
        return Refuse(why, "palette truncated");
    for (uint32_t i = 0; i < count; ++i) {
        const BYTE* e = d + h.tableAt + i * h.entrySize;
        // Entries are stored blue, green, red. A fourth byte, if there is one, is dropped, so the
        // result is 0x00RRGGBB.
        pal.push_back((DWORD)e[0] | ((DWORD)e[1] << 8) | ((DWORD)e[2] << 16));
    }
    return true;
}

// Palette indices of an uncompressed picture, bottom-up or top-down as stored, into top-down rows.
bool ReadIndexed(const BYTE* bits, size_t avail, const Header& h, int rows, std::vector<BYTE>& idx, std::string& why) {
    // Rows are padded to 4 bytes: 5 pixels at 4 bits are 20 bits and take 4 bytes, 10 pixels are
    // 40 bits and take 8.
    const size_t stride = (((size_t)h.width * h.bitCount + 31) / 32) * 4;
    if (stride * rows > avail)
        return Refuse(why, "pixel data truncated");
    const int w = (int)h.width;
    for (int y = 0; y < rows; ++y) {
        const BYTE* row = bits + stride * (size_t)(h.height < 0 ? y : rows - 1 - y);
        BYTE* out = idx.data() + (size_t)y * w;
        for (int x = 0; x < w; ++x) {
            // The leftmost pixel sits in the highest bits: 0xA5 gives 10, 5 at 4 bits and 1, 0, 1,
            // 0, 0, 1, 0, 1 at 1 bit.
            if (h.bitCount == 8)
                out[x] = row[x];
            else if (h.bitCount == 4)
                out[x] = (row[x / 2] >> (x % 2 ? 0 : 4)) & 0xF;
            else
                out[x] = (row[x / 8] >> (7 - x % 8)) & 1;
        }
    }
    return true;
}

// Run-length data (8 or 4 bits per index), always bottom-up, every run checked against the picture.
bool ReadRle(const BYTE* p, size_t n, const Header& h, int rows, std::vector<BYTE>& idx, std::string& why) {
    const int w = (int)h.width;
    const bool four = h.bitCount == 4;
    int x = 0, y = 0; // y counts rows from the bottom
    size_t i = 0;
    // Refuses a pixel past the row's end instead of wrapping, so a run cannot continue on the next
    // row.
    auto put = [&](int value) {
        if (x >= w || y >= rows)
            return false;
        idx[(size_t)(rows - 1 - y) * w + x++] = (BYTE)value;
        return true;
    };
    while (true) {
        // The loop ends only at an end-of-picture mark or a refusal, so data without that mark is
        // refused even when the rows are full.
        if (i + 2 > n)
            return Refuse(why, "run-length data ends early");
        const int count = p[i], value = p[i + 1];
        i += 2;
        if (count > 0) {
            // At 4 bits a run alternates the two halves of the byte: count 5 with value 0x12 gives
            // 1, 2, 1, 2, 1.
            for (int k = 0; k < count; ++k)
                if (!put(four ? (k % 2 ? value & 0xF : value >> 4) : value))
                    return Refuse(why, "run-length run beyond the picture");
            continue;
        }
        if (value == 0) { // end of line
            x = 0;
            ++y;
        } else if (value == 1) { // end of picture
            return true;
        } else if (value == 2) { // delta
            if (i + 2 > n)
                return Refuse(why, "run-length data ends early");
            x += p[i];
            y += p[i + 1];
            i += 2;
            // Landing exactly on w or rows is allowed, since no pixel is written yet; `put`
            // refuses the next one if the position has not changed.
            if (x > w || y > rows)
                return Refuse(why, "run-length delta beyond the picture");
        } else { // absolute run of `value` indices, padded to 16 bits
            // Five indices at 4 bits take 3 bytes, and the odd last half is unused.
            const size_t bytes = four ? ((size_t)value + 1) / 2 : (size_t)value;
            if (i + bytes > n)
                return Refuse(why, "run-length data ends early");
            for (int k = 0; k < value; ++k) {
                const BYTE b = p[i + (four ? k / 2 : k)];
                if (!put(four ? (k % 2 ? b & 0xF : b >> 4) : b))
                    return Refuse(why, "run-length run beyond the picture");
            }
            // Skips the pad byte, so 3 bytes advance by 4. If the data stops before the pad, `i`
            // passes `n` by one and the check at the top of the loop refuses it.
            i += (bytes + 1) & ~(size_t)1;
        }
    }
}

} // namespace

// Runs the real decoder without storing pixels, so both accept the same 24-bit pictures. Other
// formats return after the header checks alone, with `info` and `why` unchanged.
BmpCheck CheckBmp(const BYTE* d, size_t n, BmpInfo& info, std::string& why, long long maxPixels) {
    Header h;
    if (!ReadHeader(d, n, h, why))
        return BmpCheck::Refused;
    if (h.bitCount != 24 || h.compression != 0)
        return BmpCheck::Other;
    // Every check of a 24-bit picture comes before its rows are asked for: a target that gives none
    // stops the decoding there.
    BmpInfo size;
    bool checked = false;
    const BmpTarget decline = [&](int width, int height) {
        checked = true;
        size.width = width;
        size.height = height;
        return BmpRows{};
    };
    BmpInfo ignored;
    std::string declined;
    // The decoder fails here even for a good picture, because it gets no rows. `checked` tells the
    // cases apart: if it is still false, a check failed before the rows were requested and
    // `declined` holds the reason.
    if (DecodeBmpInto(d, n, ignored, decline, declined, maxPixels) || !checked) {
        why = declined;
        return BmpCheck::Refused;
    }
    size.bitCount = 24;
    info = size;
    return BmpCheck::Decodable;
}

// `info` is set only on success. The target's rows may be partly written on failure, because
// palette indices are checked while the pixels are stored.
bool DecodeBmpInto(const BYTE* d, size_t n, BmpInfo& info, const BmpTarget& target, std::string& why,
                   long long maxPixels) {
    Header h;
    if (!ReadHeader(d, n, h, why))
        return false;
    const size_t bitsAt = h.bitsAt;
    // The subtractions `n - bitsAt` below are unsigned and would wrap without this check.
    if (bitsAt < h.tableAt || bitsAt > n)
        return Refuse(why, "pixel data offset out of range");
    const long long pixels = h.width * (h.height < 0 ? -h.height : h.height);
    if (pixels > maxPixels) {
        why = "picture of " + std::to_string(h.width) + " x " + std::to_string(pixels / h.width) +
              " pixels is larger than allowed here (" + std::to_string(maxPixels) + " pixels)";
        return false;
    }
    // Uncompressed pixels are checked against the data below; runs can claim any size in a few bytes.
    if (h.compression && pixels > std::max(kRleFreePixels, kMaxRlePixelsPerByte * (long long)(n - bitsAt)))
        return Refuse(why, "run-length data too short for the picture's size");
    std::vector<DWORD> pal;
    if (!ReadPalette(d, n, bitsAt, h, pal, why))
        return false;
    const int w = (int)h.width, rows = (int)(h.height < 0 ? -h.height : h.height);
    BmpInfo pic;
    pic.width = w;
    pic.height = rows;
    pic.bitCount = (int)h.bitCount;
    if (h.bitCount == 24) {
        // 5 pixels are 120 bits, or 15 bytes, and are stored in 16.
        const size_t stride = (((size_t)w * 24 + 31) / 32) * 4;
        if (stride * rows > n - bitsAt)
            return Refuse(why, "pixel data truncated");
        const BmpRows into = target(w, rows);
        if (!into.first)
            return Refuse(why, "out of memory");
        for (int y = 0; y < rows; ++y) {
            const BYTE* row = d + bitsAt + stride * (size_t)(h.height < 0 ? y : rows - 1 - y);
            DWORD* to = into.first + (size_t)y * into.pitch;
            int x = 0;
            // The last pixel is left to the bytewise loop: at width 4 it occupies bytes 9 to 11 of
            // a 12-byte row, and a four-byte read could pass the end of the data.
            if constexpr (std::endian::native == std::endian::little)
                for (; x + 1 < w; ++x, row += 3) { // four bytes read, the last of them the next pixel's
                    uint32_t bgr;
                    std::memcpy(&bgr, row, 4);
                    to[x] = bgr & 0xFFFFFF;
                }
            for (; x < w; ++x, row += 3)
                to[x] = (DWORD)row[0] | ((DWORD)row[1] << 8) | ((DWORD)row[2] << 16);
        }
    } else {
        // The zero fill matters for run-length data, where pixels skipped by a delta or an early
        // line end keep index 0.
        std::vector<BYTE> idx((size_t)w * rows, 0);
        const bool ok = h.compression ? ReadRle(d + bitsAt, n - bitsAt, h, rows, idx, why)
                                      : ReadIndexed(d + bitsAt, n - bitsAt, h, rows, idx, why);
        if (!ok)
            return false;
        // A full table of 256 colours takes any index; a shorter one is checked once per index value.
        DWORD table[256];
        // `table` is not initialised beyond the palette, so `known` must be tested before an entry
        // is read. With 10 colours at 4 bits, index 12 is refused.
        bool known[256] = {};
        for (size_t c = 0; c < pal.size() && c < 256; ++c) {
            table[c] = pal[c];
            known[c] = true;
        }
        const BmpRows into = target(w, rows);
        if (!into.first)
            return Refuse(why, "out of memory");
        for (int y = 0; y < rows; ++y) {
            const BYTE* from = idx.data() + (size_t)y * w;
            DWORD* to = into.first + (size_t)y * into.pitch;
            for (int x = 0; x < w; ++x) {
                if (!known[from[x]])
                    return Refuse(why, "pixel index beyond the palette");
                to[x] = table[from[x]];
            }
        }
        if (h.bitCount == 8) {
            pic.greyPalette = true;
            // Looks at the whole palette, including entries no pixel uses; one coloured entry
            // clears the flag.
            for (DWORD c : pal)
                if ((c & 0xFF) != ((c >> 8) & 0xFF) || (c & 0xFF) != ((c >> 16) & 0xFF))
                    pic.greyPalette = false;
        }
    }
    info = pic;
    return true;
}

bool DecodeBmp(const BYTE* d, size_t n, BmpPixels& out, std::string& why, long long maxPixels) {
    // Decoding goes into a local vector that is moved out at the end, so `out` is unchanged on
    // failure.
    std::vector<DWORD> pixels;
    BmpInfo info;
    const auto rows = [&pixels](int width, int height) {
        pixels.resize((size_t)width * height);
        return BmpRows{pixels.data(), (size_t)width};
    };
    if (!DecodeBmpInto(d, n, info, rows, why, maxPixels))
        return false;
    out.width = info.width;
    out.height = info.height;
    out.bitCount = info.bitCount;
    out.greyPalette = info.greyPalette;
    out.bgrx = std::move(pixels);
    return true;
}

namespace {

// Builds both headers and reserves room for the whole file, so the encoders can append palette and
// rows without reallocation. They must add exactly `paletteEntries` entries and padded rows to
// match the sizes written here.
std::vector<BYTE> FileStart(int width, int height, int bitCount, uint32_t paletteEntries) {
    const uint32_t stride = (((uint32_t)width * bitCount + 31) / 32) * 4;
    // A grey picture's pixels start at 14 + 40 + 256 * 4 = 1078.
    const uint32_t offset = 14 + 40 + paletteEntries * 4;
    std::vector<BYTE> v;
    v.reserve(offset + (size_t)stride * height);
    v.resize(gdi::kBmpFileHeaderSize);
    gdi::WriteBmpFileHeader(v.data(), offset + stride * (uint32_t)height, offset);
    AppendLe32(v, 40);
    AppendLe32(v, (uint32_t)width);
    AppendLe32(v, (uint32_t)height); // bottom-up
    AppendLe16(v, 1);
    AppendLe16(v, (uint32_t)bitCount);
    AppendLe32(v, 0);
    AppendLe32(v, stride * (uint32_t)height);
    AppendLe32(v, 2835);
    AppendLe32(v, 2835);
    AppendLe32(v, paletteEntries);
    AppendLe32(v, 0);
    return v;
}

} // namespace

std::vector<BYTE> EncodeBmp24(int width, int height, const DWORD* bgrx) {
    std::vector<BYTE> v = FileStart(width, height, 24, 0);
    // Three pixels are 9 bytes and need 3 more; the outer remainder turns a pad of 4 into 0 when
    // the row already fits.
    const size_t pad = (4 - (size_t)width * 3 % 4) % 4;
    // The input is top-down without gaps between rows, while the positive height in the header
    // calls for the bottom row first.
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            const DWORD c = bgrx[(size_t)y * width + x];
            v.push_back((BYTE)c);
            v.push_back((BYTE)(c >> 8));
            v.push_back((BYTE)(c >> 16));
        }
        v.insert(v.end(), pad, 0);
    }
    return v;
}

std::vector<BYTE> EncodeBmp8Grey(int width, int height, const BYTE* levels) {
    std::vector<BYTE> v = FileStart(width, height, 8, 256);
    // Entry i is the grey (i, i, i), so the levels can be stored directly as palette indices.
    for (int i = 0; i < 256; ++i) {
        v.insert(v.end(), 3, (BYTE)i);
        v.push_back(0);
    }
    const size_t pad = (4 - (size_t)width % 4) % 4;
    for (int y = height - 1; y >= 0; --y) {
        v.insert(v.end(), levels + (size_t)y * width, levels + (size_t)(y + 1) * width);
        v.insert(v.end(), pad, 0);
    }
    return v;
}

} // namespace tlx::imaging
