/*
 * Builds, checks, stores and saves a picture made of an info header and padded pixel rows. Create
 * sets the header and allocates the rows directly, while both loading paths decode a header,
 * compute the length it calls for with ImageSize and hand header and rows to Adopt, which takes
 * them together or empties the picture. Saving relies on what those steps leave behind: whenever
 * rows are held, biSizeImage is their length in bytes.
 */
#include "foundation/wnd/xDib.h"

#include "platform/mfc/CArchiveException.h"
#include "platform/mfc/CFile.h"
#include "platform/mfc/CFileException.h"
#include "platform/gdi/DibHeader.h"
#include "platform/win32/ByteOrder.h"

#include <cstring>
#include <new>

namespace {

// Largest picture a stored header may ask for; larger ones are refused rather than allocated.
constexpr long long kMaxImageBytes = 1LL << 30;

using tlx::bytes::PutLe16;
using tlx::bytes::PutLe32;

bool ValidBitCount(int bits) {
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

} // namespace

// m_pInfo points into this object's own union, so it is valid only while the object stays where it
// is.
xDib::xDib() : m_header{}, m_pInfo(&m_info) {}

xDib::~xDib() = default;

long long xDib::ImageSize(long long width, long long height, int bitCount) {
    // Zero and negative sizes give -1, so a top-down picture, which has a negative height, is
    // refused on loading.
    if (width <= 0 || height <= 0 || !ValidBitCount(bitCount))
        return -1;
    // Each row is rounded up to whole 32-bit units: 5 pixels at 24 bits are 120 bits, (120 + 31) /
    // 32 = 4 units, so 16 bytes a row.
    long long size = height * ((width * bitCount + 31) / 32) * 4;
    return size > kMaxImageBytes ? -1 : size;
}

void xDib::EncodeHeader(const BITMAPINFOHEADER& h, BYTE out[kHeaderSize]) {
    PutLe32(out, h.biSize);
    PutLe32(out + 4, DWORD(h.biWidth));
    PutLe32(out + 8, DWORD(h.biHeight));
    PutLe16(out + 12, h.biPlanes);
    PutLe16(out + 14, h.biBitCount);
    PutLe32(out + 16, h.biCompression);
    PutLe32(out + 20, h.biSizeImage);
    PutLe32(out + 24, DWORD(h.biXPelsPerMeter));
    PutLe32(out + 28, DWORD(h.biYPelsPerMeter));
    PutLe32(out + 32, h.biClrUsed);
    PutLe32(out + 36, h.biClrImportant);
}

BITMAPINFOHEADER xDib::DecodeHeader(const BYTE in[kHeaderSize]) {
    // A stored header of another size than its own is refused by its size (biSize) later.
    BITMAPINFOHEADER h{};
    tlx::gdi::ReadDibHeader(in, kHeaderSize, h);
    return h;
}

void xDib::Clear() {
    m_header = BITMAPINFOHEADER{};
    m_bits.reset();
}

BOOL xDib::Create(int width, int height, int bitCount, const void* bits) {
    m_header.biSize = kHeaderSize;
    m_header.biWidth = width;
    m_header.biHeight = height;
    m_header.biPlanes = 1;
    m_header.biBitCount = WORD(bitCount);
    m_header.biCompression = BI_RGB;
    long long size = (long long)height * (((long long)width * bitCount + 31) / 32) * 4;
    m_header.biSizeImage = DWORD(size);
    // The old rows go before the new ones are allocated, so bits must not point into this
    // picture's own rows.
    m_bits.reset();
    if (size < 0 || size > kMaxImageBytes)
        return FALSE; // no allocation can hold it
    m_bits.reset(new (std::nothrow) BYTE[size_t(size)]());
    if (!m_bits)
        return FALSE;
    if (bits && size > 0)
        std::memcpy(m_bits.get(), bits, size_t(size));
    return TRUE;
}

void xDib::Delete() {
    delete this;
}

void xDib::Adopt(const BITMAPINFOHEADER& header, std::unique_ptr<BYTE[]> bits, long long size) {
    long long expected = ImageSize(header.biWidth, header.biHeight, header.biBitCount);
    if (expected < 0 || size != expected || header.biSize != kHeaderSize) {
        Clear();
        return;
    }
    m_header = header;
    // The field is recomputed because a stored header's value is not checked, and the save methods
    // use it as the length of m_bits.
    m_header.biSizeImage = DWORD(expected);
    m_bits = std::move(bits);
}

void xDib::Serialize(iArchive* archive) {
    BYTE raw[kHeaderSize];
    if (archive->IsStoring()) {
        EncodeHeader(m_header, raw);
        archive->SetDataAt(0, raw, kHeaderSize);
        if (m_bits && m_header.biSizeImage > 0)
            archive->SetDataAt(1, m_bits.get(), int(m_header.biSizeImage));
        return;
    }
    if (archive->GetDataAt(0, nullptr, 0) != kHeaderSize) {
        Clear();
        return;
    }
    archive->GetDataAt(0, raw, kHeaderSize);
    BITMAPINFOHEADER header = DecodeHeader(raw);
    long long expected = ImageSize(header.biWidth, header.biHeight, header.biBitCount);
    int stored = archive->GetDataAt(1, nullptr, 0);
    std::unique_ptr<BYTE[]> bits;
    // Only an entry of exactly the expected length is read, so the read fits the buffer allocated
    // for it.
    if (expected > 0 && stored == expected) {
        bits.reset(new (std::nothrow) BYTE[size_t(expected)]);
        if (bits)
            archive->GetDataAt(1, bits.get(), stored);
    }
    Adopt(header, std::move(bits), bits ? stored : -1);
}

void xDib::Serialize(CArchive& ar) {
    BYTE raw[kHeaderSize];
    if (ar.IsStoring()) {
        EncodeHeader(m_header, raw);
        ar.Write(raw, kHeaderSize);
        if (m_bits && m_header.biSizeImage > 0)
            ar.Write(m_bits.get(), m_header.biSizeImage);
        return;
    }
    // The stream has no length of its own: the header must describe a valid picture to be read on.
    if (ar.Read(raw, kHeaderSize) != kHeaderSize)
        AfxThrowArchiveException(CArchiveException::endOfFile);
    BITMAPINFOHEADER header = DecodeHeader(raw);
    long long expected = ImageSize(header.biWidth, header.biHeight, header.biBitCount);
    if (expected < 0 || header.biSize != kHeaderSize)
        AfxThrowArchiveException(CArchiveException::badIndex);
    // The rows are read into a local buffer first, so a short stream throws and leaves the current
    // picture as it was.
    std::unique_ptr<BYTE[]> bits(new BYTE[size_t(expected)]);
    if (ar.Read(bits.get(), UINT(expected)) != UINT(expected))
        AfxThrowArchiveException(CArchiveException::endOfFile);
    Adopt(header, std::move(bits), expected);
}

int xDib::SaveBmp(LPCSTR path) {
    if (!path)
        return 0;
    DWORD bitsSize = m_bits ? m_header.biSizeImage : 0;
    BYTE head[kFileHeaderSize + kHeaderSize];
    // For 2 x 2 pixels at 24 bits the rows take 16 bytes: the file size is 16 + 40 + 14 = 70 and
    // the pixel offset 54.
    tlx::gdi::WriteBmpFileHeader(head, bitsSize + m_header.biSize + kFileHeaderSize, m_header.biSize + kFileHeaderSize);
    EncodeHeader(m_header, head + kFileHeaderSize);
    CFile file;
    if (!file.Open(path, CFile::modeCreate | CFile::modeWrite))
        return 0;
    try {
        file.Write(head, sizeof head);
        if (bitsSize)
            file.Write(m_bits.get(), bitsSize);
        // Closing inside the try block lets a failure on close count as a failed save too.
        file.Close();
    } catch (CException* e) {
        e->Delete();
        file.Abort();
        return 0;
    }
    return 1;
}

iDib* CreateDib() {
    return new xDib;
}
