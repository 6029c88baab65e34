/*
 * Copies, queries, builds and stores DirectShow media types, each object owning its format block.
 * Set, BuildVideoType and both loading paths start with Clear, so an old block is freed before a
 * new one is stored. The queries read the block through Block, which gives null when it is too
 * short for the structure wanted. Both Serialize forms share the 72-byte header made by ToStream
 * and read by FromStream, and the format block follows it separately. Throughout, cbFormat must be
 * 0 whenever pbFormat is null.
 */
#include "media/xMediaType.h"

#include "media/GuidNames.h"
#include "platform/com/ComApi.h"
#include "platform/dshow/MediaType.h"
#include "platform/dshow/Uuids.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace DirectShow {

namespace {
constexpr size_t kVideoInfoSize = sizeof(VIDEOINFOHEADER);
constexpr size_t kVideoInfo2Size = sizeof(VIDEOINFOHEADER2);

void PutGuid(BYTE* p, const GUID& g) {
    std::memcpy(p, &g, sizeof(GUID)); // GUIDs are stored with little-endian words, as in memory here
}
// Writes the low byte first whatever the host's byte order: 0x11223344 becomes 44 33 22 11.
// GetDword is the inverse.
void PutDword(BYTE* p, DWORD v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<BYTE>(v >> (8 * i));
}
DWORD GetDword(const BYTE* p) {
    return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24;
}
GUID GetGuid(const BYTE* p) {
    GUID g;
    std::memcpy(&g, p, sizeof(GUID));
    return g;
}
// Copying instead of casting avoids any alignment demand on block + offset. There is no length
// check here, so callers must have obtained the block through Block with a sufficient size.
template <class T> T ReadAt(const BYTE* block, size_t offset) {
    T v;
    std::memcpy(&v, block + offset, sizeof(T));
    return v;
}
} // namespace

xMediaType::xMediaType() : AM_MEDIA_TYPE{} {}
// The base is emptied before Set runs, because Set calls Clear, which would otherwise free
// whatever the uninitialised pointers held.
xMediaType::xMediaType(const xMediaType& other) : AM_MEDIA_TYPE{}, iArchiveItem() {
    Set(&other);
}
xMediaType& xMediaType::operator=(const xMediaType& other) {
    if (&other != this)
        Set(&other);
    return *this;
}
xMediaType::~xMediaType() {
    Clear();
}

void xMediaType::Clear() {
    // Frees the format block and releases pUnk; the assignment below then empties the remaining
    // fields too.
    FreeMediaType(*this);
    static_cast<AM_MEDIA_TYPE&>(*this) = AM_MEDIA_TYPE{};
}

xMediaType& xMediaType::Set(const AM_MEDIA_TYPE* other) {
    // Without this test, Clear would wipe the source before it could be copied.
    if (other == this)
        return *this;
    Clear();
    if (!other)
        return *this;
    static_cast<AM_MEDIA_TYPE&>(*this) = *other;
    // The assignment above copied the source's pointer. It is dropped at once so that two objects
    // never free the same block.
    pbFormat = nullptr;
    if (other->cbFormat && other->pbFormat) {
        pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(other->cbFormat));
        if (pbFormat)
            std::memcpy(pbFormat, other->pbFormat, other->cbFormat);
    }
    // Covers a source without a block as well as a failed allocation; the other fields are kept in
    // both cases.
    if (!pbFormat)
        cbFormat = 0;
    // Balances the release that Clear makes later.
    if (pUnk)
        pUnk->AddRef();
    return *this;
}

bool xMediaType::IsVideoFormat() const {
    return formattype == FORMAT_VideoInfo || formattype == FORMAT_MPEGVideo || formattype == FORMAT_VideoInfo2 ||
           formattype == FORMAT_MPEG2_VIDEO;
}

// Checks only the length, not formattype, so the caller must know that the block starts with a
// VIDEOINFOHEADER. The pointer leads into this object's own block and is dead after Clear or Set.
BITMAPINFOHEADER* xMediaType::GetBitmapInfoHeader() {
    if (!Block(kVideoInfoSize))
        return nullptr;
    return reinterpret_cast<BITMAPINFOHEADER*>(pbFormat + offsetof(VIDEOINFOHEADER, bmiHeader));
}

SIZE xMediaType::GetVideoSize() const {
    const BYTE* b = nullptr;
    size_t header = 0;
    // An MPEG-1 block begins with a VIDEOINFOHEADER and an MPEG-2 block with a VIDEOINFOHEADER2,
    // so each pair shares one offset.
    if (formattype == FORMAT_VideoInfo || formattype == FORMAT_MPEGVideo) {
        b = Block(kVideoInfoSize);
        header = offsetof(VIDEOINFOHEADER, bmiHeader);
    } else if (formattype == FORMAT_VideoInfo2 || formattype == FORMAT_MPEG2_VIDEO) {
        b = Block(kVideoInfo2Size);
        header = offsetof(VIDEOINFOHEADER2, bmiHeader);
    }
    if (!b)
        return SIZE{0, 0};
    auto bih = ReadAt<BITMAPINFOHEADER>(b, header);
    // The height keeps its sign; a negative one marks a top-down bitmap.
    return SIZE{bih.biWidth, bih.biHeight};
}

int xMediaType::GetBitRate() const {
    if (IsVideoFormat()) {
        size_t need =
            (formattype == FORMAT_VideoInfo2 || formattype == FORMAT_MPEG2_VIDEO) ? kVideoInfo2Size : kVideoInfoSize;
        const BYTE* b = Block(need);
        // dwBitRate has the same offset in both header versions, so one read serves all four video
        // formats.
        return b ? static_cast<int>(ReadAt<DWORD>(b, offsetof(VIDEOINFOHEADER, dwBitRate))) : 0;
    }
    if (formattype == FORMAT_WaveFormatEx) {
        const BYTE* b = Block(sizeof(WAVEFORMATEX));
        // Bytes per second become bits: 176,400 gives 1,411,200.
        return b ? static_cast<int>(ReadAt<DWORD>(b, offsetof(WAVEFORMATEX, nAvgBytesPerSec)) * 8) : 0;
    }
    return 0;
}

void xMediaType::GetAspectRatio(int* x, int* y) const {
    // 1:1 remains for other formats and for a block that is too short. MPEG-1 gets a fixed 4:3,
    // and either output pointer may be null.
    int ax = 1, ay = 1;
    if (formattype == FORMAT_MPEGVideo) {
        ax = 4;
        ay = 3;
    } else if (formattype == FORMAT_VideoInfo2 || formattype == FORMAT_MPEG2_VIDEO) {
        if (const BYTE* b = Block(kVideoInfo2Size)) {
            ax = static_cast<int>(ReadAt<DWORD>(b, offsetof(VIDEOINFOHEADER2, dwPictAspectRatioX)));
            ay = static_cast<int>(ReadAt<DWORD>(b, offsetof(VIDEOINFOHEADER2, dwPictAspectRatioY)));
        }
    }
    if (x)
        *x = ax;
    if (y)
        *y = ay;
}

double xMediaType::GetFrameRate() const {
    if (!IsVideoFormat())
        return 0;
    // Only the part up to and including AvgTimePerFrame is required, so a block shorter than the
    // full header still works.
    const BYTE* b = Block(offsetof(VIDEOINFOHEADER, AvgTimePerFrame) + sizeof(REFERENCE_TIME));
    if (!b)
        return 0;
    auto avg = ReadAt<REFERENCE_TIME>(b, offsetof(VIDEOINFOHEADER, AvgTimePerFrame));
    // The time is in units of 100 ns: 400,000 gives 25 frames per second. An unset time gives 0
    // instead of a division by zero.
    return avg ? 10000000.0 / static_cast<double>(avg) : 0;
}

CString xMediaType::GetDescription() const {
    char typeName[250] = "";
    char formatName[200] = "";
    GetMediaTypeName(typeName, this);
    GetFormatTypeName(formatName, this, sizeof(formatName));
    CString third;
    if (majortype == MEDIATYPE_Video) {
        const BYTE* b = nullptr;
        size_t header = 0;
        if (formattype == FORMAT_VideoInfo) {
            b = Block(kVideoInfoSize);
            header = offsetof(VIDEOINFOHEADER, bmiHeader);
        } else if (formattype == FORMAT_VideoInfo2) {
            b = Block(kVideoInfo2Size);
            header = offsetof(VIDEOINFOHEADER2, bmiHeader);
        } else if (formattype == FORMAT_MPEGVideo) {
            third = "MPEG1\r\n";
        } else if (formattype == FORMAT_MPEG2_VIDEO) {
            third = "MPEG2\r\n";
        }
        // A block that is missing or too short leaves the third part of the text empty.
        if (b) {
            auto bih = ReadAt<BITMAPINFOHEADER>(b, header);
            third.Format("%d x %d, %d bits\r\n", static_cast<int>(bih.biWidth), static_cast<int>(bih.biHeight),
                         static_cast<int>(bih.biBitCount));
        }
    } else if (majortype == MEDIATYPE_Interleaved && formattype != FORMAT_DvInfo) {
        third = "Illegal Combination Type/Format";
    }
    CString out;
    out.Format("MediaType: %s - %s - %s", typeName, formatName, static_cast<const char*>(third));
    return out;
}

void xMediaType::BuildVideoType(int bits, SIZE size) {
    Clear();
    majortype = MEDIATYPE_Video;
    if (bits == 16) {
        subtype = MEDIASUBTYPE_RGB565;
    } else if (bits == 32) {
        subtype = MEDIASUBTYPE_RGB32;
    } else {
        // Any depth other than 16 or 32 is turned into 24, and bits is corrected so that the sizes
        // below agree with the subtype.
        subtype = MEDIASUBTYPE_RGB24;
        bits = 24;
    }
    // Task memory is required because Clear frees the block through FreeMediaType. If the
    // allocation fails, the type keeps its major type and subtype but has no format.
    auto* vih = static_cast<VIDEOINFOHEADER*>(CoTaskMemAlloc(kVideoInfoSize));
    if (!vih)
        return;
    std::memset(vih, 0, kVideoInfoSize);
    BITMAPINFOHEADER& bih = vih->bmiHeader;
    bih.biSize = sizeof(BITMAPINFOHEADER);
    bih.biWidth = size.cx;
    bih.biHeight = size.cy;
    bih.biPlanes = 1;
    bih.biBitCount = static_cast<WORD>(bits);
    bih.biCompression = 0;
    // Each row is rounded up to a multiple of 4 bytes: 101 pixels at 24 bits need 303 bytes and
    // take 304, so 50 rows make 15,200. labs allows for the negative height of a top-down image.
    bih.biSizeImage = static_cast<DWORD>(((bits * size.cx + 31) / 32) * 4 * std::labs(size.cy));
    bFixedSizeSamples = TRUE;
    bTemporalCompression = FALSE;
    lSampleSize = bih.biSizeImage;
    formattype = FORMAT_VideoInfo;
    cbFormat = kVideoInfoSize;
    pbFormat = reinterpret_cast<BYTE*>(vih);
}

void xMediaType::ToStream(BYTE out[kStreamSize]) const {
    // Bytes 60 to 63 and 68 to 71, the places of the two pointers in the 32-bit layout, stay zero
    // from this memset.
    std::memset(out, 0, kStreamSize);
    PutGuid(out, majortype);
    PutGuid(out + 16, subtype);
    PutDword(out + 32, static_cast<DWORD>(bFixedSizeSamples));
    PutDword(out + 36, static_cast<DWORD>(bTemporalCompression));
    PutDword(out + 40, lSampleSize);
    PutGuid(out + 44, formattype);
    PutDword(out + 64, cbFormat);
}

// Overwrites the pointers without freeing them, so Clear must come first. Afterwards cbFormat is
// only the announced length; the callers set it to 0 until a block has really been read.
void xMediaType::FromStream(const BYTE in[kStreamSize]) {
    majortype = GetGuid(in);
    subtype = GetGuid(in + 16);
    bFixedSizeSamples = static_cast<BOOL>(GetDword(in + 32));
    bTemporalCompression = static_cast<BOOL>(GetDword(in + 36));
    lSampleSize = GetDword(in + 40);
    formattype = GetGuid(in + 44);
    pUnk = nullptr;
    cbFormat = GetDword(in + 64);
    pbFormat = nullptr;
}

void xMediaType::Serialize(iArchive* archive) {
    if (archive->IsStoring()) {
        BYTE head[kStreamSize];
        ToStream(head);
        archive->SetDataAt(0, head, kStreamSize);
        if (cbFormat && pbFormat)
            archive->SetDataAt(1, pbFormat, static_cast<int>(cbFormat));
        return;
    }
    Clear();
    BYTE head[kStreamSize] = {};
    if (archive->GetDataAt(0, head, kStreamSize) < kStreamSize)
        return; // missing or cut short: an empty type
    FromStream(head);
    ULONG wanted = cbFormat < kMaxStoredFormat ? cbFormat : kMaxStoredFormat;
    cbFormat = 0;
    if (!wanted)
        return;
    int stored = archive->GetDataAt(1, nullptr, 0);
    // The smallest of the announced length, the cap and the stored length wins: 88 announced with
    // 60 stored gives 60.
    ULONG size = stored > 0 && static_cast<ULONG>(stored) < wanted ? static_cast<ULONG>(stored) : wanted;
    if (stored <= 0)
        return;
    pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(size));
    if (!pbFormat)
        return;
    std::memset(pbFormat, 0, size);
    // The length becomes what the archive really delivered, and a result of 0 gives the block back
    // below.
    cbFormat = static_cast<ULONG>(archive->GetDataAt(1, pbFormat, static_cast<int>(size)));
    if (!cbFormat) {
        CoTaskMemFree(pbFormat);
        pbFormat = nullptr;
    }
}

void xMediaType::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        BYTE head[kStreamSize];
        ULONG saved = cbFormat;
        if (!pbFormat)
            cbFormat = 0; // no block is written, so none is announced
        ToStream(head);
        cbFormat = saved;
        ar.Write(head, kStreamSize);
        if (cbFormat && pbFormat)
            ar.Write(pbFormat, cbFormat);
        return;
    }
    Clear();
    BYTE head[kStreamSize] = {};
    if (ar.Read(head, kStreamSize) < static_cast<UINT>(kStreamSize))
        return;
    FromStream(head);
    ULONG announced = cbFormat;
    cbFormat = 0;
    if (!announced)
        return;
    ULONG size = announced < kMaxStoredFormat ? announced : kMaxStoredFormat;
    pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(size));
    if (!pbFormat)
        return;
    std::memset(pbFormat, 0, size);
    cbFormat = ar.Read(pbFormat, size);
    // The part of an over-long block beyond the cap is read past, so what follows stays in step.
    std::vector<BYTE> rest(4096);
    // With 70,000 bytes announced, 65,536 are kept and 4,464 skipped, in reads of 4,096 and 368. A
    // read of 0 means the stream has ended and stops the loop.
    for (ULONG left = announced - size; left > 0;) {
        UINT n = ar.Read(rest.data(), left < rest.size() ? left : static_cast<UINT>(rest.size()));
        if (n == 0)
            break;
        left -= n;
    }
    if (!cbFormat) {
        CoTaskMemFree(pbFormat);
        pbFormat = nullptr;
    }
}

} // namespace DirectShow

double GetRectAspectRatio(const RECT& rect) {
    long w = rect.right - rect.left;
    long h = rect.bottom - rect.top;
    // FitVideoRect takes this 0 as the sign that there is no video size.
    if (w <= 0 || h <= 0)
        return 0;
    return static_cast<double>(w) / static_cast<double>(h);
}
