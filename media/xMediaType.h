// A media type that owns its format block (task memory) and one reference on pUnk, with the
// queries the layer asks of video and audio types and its two stored forms.
#pragma once

#include "foundation/iArchive.h"
#include "platform/dshow/DShowTypes.h"

namespace DirectShow {

class xMediaType : public AM_MEDIA_TYPE, public iArchiveItem {
public:
    // A stored format block longer than this is cut to it.
    static constexpr ULONG kMaxStoredFormat = 64 * 1024;
    // The 32-bit layout of AM_MEDIA_TYPE in a stream.
    static constexpr int kStreamSize = 72;

    xMediaType();
    xMediaType(const xMediaType& other);
    xMediaType& operator=(const xMediaType& other);
    ~xMediaType() override;

    void Clear();
    xMediaType& Set(const AM_MEDIA_TYPE* other);

    // The BITMAPINFOHEADER of a VIDEOINFOHEADER block; null unless the block holds all of it.
    BITMAPINFOHEADER* GetBitmapInfoHeader();
    SIZE GetVideoSize() const;
    int GetBitRate() const;
    void GetAspectRatio(int* x, int* y) const;
    double GetFrameRate() const;
    CString GetDescription() const;
    void BuildVideoType(int bits, SIZE size);

    void Serialize(iArchive* archive) override;
    void Serialize(CArchive& ar);

private:
    // The format block when it holds at least `size` bytes, else null.
    const BYTE* Block(size_t size) const { return pbFormat && cbFormat >= size ? pbFormat : nullptr; }
    bool IsVideoFormat() const;
    void ToStream(BYTE out[kStreamSize]) const;
    // Takes the fields of the stream form; the pointer words carry no meaning and are cleared.
    void FromStream(const BYTE in[kStreamSize]);
};

} // namespace DirectShow

// Width divided by height; 0 when either is not positive.
double GetRectAspectRatio(const RECT& rect);
