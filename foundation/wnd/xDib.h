// iDib / xDib: a device-independent bitmap held as its 40-byte info header and its pixel rows (bottom-up,
// each padded to 4 bytes, no colour table). Grabbed frames, snapshots and thumbnails are kept this way;
// a picture saves itself as a .bmp file, stores itself in both archive kinds, resamples and draws itself.
#pragma once

#include "foundation/iArchive.h"

#include "platform/gdi/Gdi.h"
#include "platform/mfc/CArchive.h"

#include <memory>

// Ways of placing the picture in a box (iDib::Draw, iDib::Resize).
enum DibDrawMode {
    kDibFitOnBlack = 0, // the box is filled with black, then as kDibFitCentred
    kDibStretch = 1,    // the whole box
    kDibFitCentred = 2, // the aspect ratio kept, centred in the box
    kDibFitTopLeft = 3, // the aspect ratio kept, at the box's top-left corner
};

class iDib : public iArchiveItem {
public:
    // Writes a .bmp file (14-byte file header, the info header, the bits); 1 on success, 0 for a null
    // path, a file that cannot be opened or a failed write.
    virtual int SaveBmp(LPCSTR path) = 0;
    // Resamples to width x height (mode 3, and 2 taken as 3: the fitted size within that box). With out
    // given the result is a new picture for the caller; otherwise this picture changes. Always true.
    virtual BOOL Resize(int width, int height, int mode, iDib** out) = 0;
    // Draws into the box (x, y, width, height) with the mode and reports the destination through out
    // (mode 3: x, y, fitted width, fitted height). Without a DC: whether out was given; with one: whether
    // any lines were drawn.
    virtual BOOL Draw(HDC hdc, int x, int y, int width, int height, int mode, RECT* out) = 0;
    // Sets the header and allocates the rows, copying them from bits when given; false when the size
    // cannot be allocated.
    virtual BOOL Create(int width, int height, int bitCount, const void* bits) = 0;
    // The owner's release: destroys the object.
    virtual void Delete() = 0;
    // The header (40 bytes) then the bits, no length prefix.
    virtual void Serialize(CArchive& ar) = 0;
    using iArchiveItem::Serialize;
};

class xDib : public iDib {
public:
    static constexpr int kHeaderSize = 40;
    static constexpr int kFileHeaderSize = 14;

    xDib();
    ~xDib() override;
    xDib(const xDib&) = delete;
    xDib& operator=(const xDib&) = delete;

    // Storing: number 0 the header, number 1 the bits. Loading takes a picture only when the bits entry
    // holds exactly the size its width, height and bit count call for; anything else loads an empty one.
    void Serialize(iArchive* archive) override;
    int SaveBmp(LPCSTR path) override;
    BOOL Resize(int width, int height, int mode, iDib** out) override;
    BOOL Draw(HDC hdc, int x, int y, int width, int height, int mode, RECT* out) override;
    BOOL Create(int width, int height, int bitCount, const void* bits) override;
    void Delete() override;
    void Serialize(CArchive& ar) override;

    const BITMAPINFOHEADER& Header() const { return m_header; }
    BITMAPINFO* Info() { return m_pInfo; }
    BYTE* Bits() const { return m_bits.get(); }

    // The row bytes of a picture (height x padded row); -1 when the dimensions give no valid picture.
    static long long ImageSize(long long width, long long height, int bitCount);
    // The info header in its stored little-endian form, and back.
    static void EncodeHeader(const BITMAPINFOHEADER& header, BYTE out[kHeaderSize]);
    static BITMAPINFOHEADER DecodeHeader(const BYTE in[kHeaderSize]);

private:
    void Clear();
    // Takes the decoded header and bits when they agree, else becomes an empty picture.
    void Adopt(const BITMAPINFOHEADER& header, std::unique_ptr<BYTE[]> bits, long long size);

    union {
        BITMAPINFOHEADER m_header;
        BITMAPINFO m_info; // the header with no colour table behind it
    };
    BITMAPINFO* m_pInfo;
    std::unique_ptr<BYTE[]> m_bits;
};

// A new empty picture, owned by the caller (released with Delete).
iDib* CreateDib();
