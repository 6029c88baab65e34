// Media types and audio formats: copying, the video queries, building an RGB type, the two
// stored forms (with damaged and over-long blocks), GUID names and the audio format texts.
#include "media/GuidNames.h"
#include "media/xMediaType.h"
#include "media/xWaveFormatEx.h"

#include "foundation/xArchive.h"
#include "platform/com/ComApi.h"
#include "platform/dshow/Uuids.h"
#include "platform/mfc/CMemFile.h"

#include <gtest/gtest.h>

#include <cstring>

using DirectShow::xMediaType;

// Checks the media type holder, the GUID name functions and the audio format text against fixed
// inputs and expected results. VideoType and SmallBlockType fill a raw AM_MEDIA_TYPE over a local
// block and pass it to Set, so the type they return has to own a copy. The query tests read such
// types back through their format headers. The stored tests send them through an xArchive, where
// the head can be rewritten at a fixed offset, and through a CArchive, where a load must consume
// exactly the bytes its store wrote or what follows is misread.
TEST(MediaTypeBuild, BuildsRgbTypes) {
    struct Case {
        int bits;
        SIZE size;
        GUID subtype;
        WORD bitCount;
        DWORD image;
    } cases[] = {{8, {320, 240}, MEDIASUBTYPE_RGB24, 24, 230400},
                 {16, {352, -288}, MEDIASUBTYPE_RGB565, 16, 202752},
                 {24, {0, 0}, MEDIASUBTYPE_RGB24, 24, 0},
                 {32, {2, 2}, MEDIASUBTYPE_RGB32, 32, 16}};
    // The image size is bytes per row times the absolute height: 352 pixels at 16 bits take 704
    // bytes, and 704 * 288 = 202752. The sign of the height still has to survive in GetVideoSize.
    // A request for 8 bits yields a 24-bit type, hence 320 * 3 * 240 = 230400.
    for (const Case& c : cases) {
        xMediaType mt;
        mt.BuildVideoType(c.bits, c.size);
        EXPECT_EQ(mt.subtype, c.subtype);
        EXPECT_EQ(mt.cbFormat, 88u);
        ASSERT_NE(mt.GetBitmapInfoHeader(), nullptr);
        EXPECT_EQ(mt.GetBitmapInfoHeader()->biBitCount, c.bitCount);
        EXPECT_EQ(mt.GetBitmapInfoHeader()->biSizeImage, c.image);
        EXPECT_EQ(mt.lSampleSize, c.image);
        EXPECT_EQ(mt.GetVideoSize().cx, c.size.cx);
        EXPECT_EQ(mt.GetVideoSize().cy, c.size.cy);
    }
}

TEST(MediaTypeCopy, CopiesBlockAndReference) {
    xMediaType empty;
    // A null source is accepted and leaves the type empty, with no block.
    empty.Set(nullptr);
    EXPECT_EQ(empty.majortype, GUID_NULL);
    EXPECT_EQ(empty.pbFormat, nullptr);

    xMediaType a;
    a.BuildVideoType(24, SIZE{16, 16});
    xMediaType b(a);
    // Both checks are needed: equal bytes alone would also pass if the two objects shared one
    // block.
    EXPECT_NE(b.pbFormat, a.pbFormat);
    EXPECT_EQ(std::memcmp(b.pbFormat, a.pbFormat, 88), 0);

    AM_MEDIA_TYPE noBlock{};
    noBlock.majortype = MEDIATYPE_Audio;
    noBlock.pbFormat = reinterpret_cast<BYTE*>(&noBlock); // ignored: cbFormat is 0
    xMediaType c;
    c.Set(&noBlock);
    EXPECT_EQ(c.pbFormat, nullptr);
    EXPECT_EQ(c.majortype, MEDIATYPE_Audio);
}

namespace {
// Builds a video type whose block is filled by its size, not by the format GUID, so a test can
// pair any format with a block that is too short for it. The subtype stays all zero.
xMediaType VideoType(const GUID& format, size_t blockSize) {
    AM_MEDIA_TYPE raw{};
    raw.majortype = MEDIATYPE_Video;
    raw.formattype = format;
    std::vector<BYTE> block(blockSize, 0);
    // The larger size is tested first because 112 also satisfies the 88-byte test. A block under
    // 88 bytes stays zeroed, since neither header would fit into it.
    if (blockSize >= 112) {
        auto* v2 = reinterpret_cast<VIDEOINFOHEADER2*>(block.data());
        // Frame time counts in units of 100 ns: 400000 units are 40 ms, which is 25 frames per
        // second.
        v2->AvgTimePerFrame = 400000;
        v2->dwPictAspectRatioX = 16;
        v2->dwPictAspectRatioY = 9;
        v2->dwBitRate = 5000;
        v2->bmiHeader.biWidth = 720;
        v2->bmiHeader.biHeight = 576;
    } else if (blockSize >= 88) {
        auto* v = reinterpret_cast<VIDEOINFOHEADER*>(block.data());
        v->AvgTimePerFrame = 400000;
        v->dwBitRate = 1150000;
        v->bmiHeader.biWidth = 352;
        v->bmiHeader.biHeight = 288;
        v->bmiHeader.biBitCount = 12;
    }
    raw.cbFormat = static_cast<ULONG>(blockSize);
    raw.pbFormat = block.data();
    xMediaType mt;
    // Set must copy the block here, because the vector behind raw.pbFormat is destroyed when this
    // function returns.
    mt.Set(&raw);
    return mt;
}
} // namespace

TEST(MediaTypeQueries, VideoFormatsAndShortBlocks) {
    xMediaType mpeg1 = VideoType(FORMAT_MPEGVideo, 88);
    int x = 0, y = 0;
    mpeg1.GetAspectRatio(&x, &y);
    // A VIDEOINFOHEADER has no aspect ratio fields, so the answer follows from the format GUID:
    // 4:3 for MPEG-1 video although the picture is 352 x 288, and 1:1 for FORMAT_VideoInfo below.
    // The MPEG-2 case reads 16:9 from its larger header.
    EXPECT_EQ(x, 4);
    EXPECT_EQ(y, 3);
    EXPECT_DOUBLE_EQ(mpeg1.GetFrameRate(), 25.0);
    EXPECT_EQ(mpeg1.GetBitRate(), 1150000);
    EXPECT_EQ(mpeg1.GetVideoSize().cx, 352);

    xMediaType mpeg2 = VideoType(FORMAT_MPEG2_VIDEO, 112);
    mpeg2.GetAspectRatio(&x, &y);
    EXPECT_EQ(x, 16);
    EXPECT_EQ(y, 9);
    EXPECT_EQ(mpeg2.GetVideoSize().cy, 576);
    EXPECT_EQ(mpeg2.GetBitmapInfoHeader() != nullptr, true); // 112 bytes hold a VIDEOINFOHEADER's worth

    xMediaType info = VideoType(FORMAT_VideoInfo, 88);
    info.GetAspectRatio(&x, &y);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 1);
    // The subtype was never set, so the text shows it as an all-zero GUID instead of a name.
    EXPECT_STREQ(info.GetDescription(), "MediaType: MEDIATYPE_Video  {00000000-0000-0000-0000-000000000000} - "
                                        "FORMAT_VideoInfo - 352 x 288, 12 bits\r\n");

    // A block too short for the header it would be read from answers as no video at all.
    for (const GUID& format : {FORMAT_VideoInfo, FORMAT_MPEGVideo, FORMAT_VideoInfo2, FORMAT_MPEG2_VIDEO}) {
        // 40 bytes is below both header sizes, 88 and 112, so each query has to check cbFormat
        // before it reads a field.
        xMediaType shortType = VideoType(format, 40);
        EXPECT_EQ(shortType.GetBitmapInfoHeader(), nullptr);
        EXPECT_EQ(shortType.GetVideoSize().cx, 0);
        EXPECT_EQ(shortType.GetBitRate(), 0);
        EXPECT_EQ(shortType.GetFrameRate(), 0);
    }
    xMediaType zeroRate = VideoType(FORMAT_VideoInfo2, 112);
    // The cast writes into the copy owned by zeroRate. A frame time of zero has to give a rate of
    // 0, not a division by zero.
    reinterpret_cast<VIDEOINFOHEADER2*>(zeroRate.pbFormat)->AvgTimePerFrame = 0;
    EXPECT_EQ(zeroRate.GetFrameRate(), 0);
}

namespace {
// A type with a 6-byte block, stored through the keyed form.
xMediaType SmallBlockType() {
    // Six bytes are fewer than a WAVEFORMATEX needs, so storing has to treat the block as plain
    // bytes whatever formattype says. The values differ from each other so that a shifted copy
    // shows up.
    AM_MEDIA_TYPE raw{};
    raw.majortype = MEDIATYPE_Audio;
    raw.subtype = MEDIASUBTYPE_PCM;
    raw.formattype = FORMAT_WaveFormatEx;
    raw.bFixedSizeSamples = TRUE;
    raw.lSampleSize = 4;
    BYTE block[6] = {1, 2, 3, 4, 5, 6};
    raw.cbFormat = 6;
    raw.pbFormat = block;
    xMediaType mt;
    mt.Set(&raw);
    return mt;
}
// Compares the GUIDs, the sample fields and the block's contents. pUnk is left to the caller, as
// in the keyed test below.
void ExpectSameFields(const xMediaType& a, const xMediaType& b) {
    EXPECT_EQ(a.majortype, b.majortype);
    EXPECT_EQ(a.subtype, b.subtype);
    EXPECT_EQ(a.formattype, b.formattype);
    EXPECT_EQ(a.bFixedSizeSamples, b.bFixedSizeSamples);
    EXPECT_EQ(a.lSampleSize, b.lSampleSize);
    // A size mismatch leaves this helper at once, so memcmp can't run past the shorter block. The
    // calling test carries on.
    ASSERT_EQ(a.cbFormat, b.cbFormat);
    if (a.cbFormat) {
        EXPECT_EQ(std::memcmp(a.pbFormat, b.pbFormat, a.cbFormat), 0);
    }
}
} // namespace

TEST(MediaTypeStored, KeyedFormRoundTripsAndLimitsTheBlock) {
    xMediaType original = SmallBlockType();
    xArchive store;
    store.SetStoring(TRUE);
    original.Serialize(&store);
    // The same archive is switched from storing to loading, so the second Serialize reads what the
    // first one wrote.
    store.SetStoring(FALSE);
    xMediaType loaded;
    loaded.Serialize(&store);
    ExpectSameFields(original, loaded);
    EXPECT_EQ(loaded.pUnk, nullptr);

    // The stored head announces more than the block holds: only what is there is taken.
    BYTE head[72];
    // The head is 72 bytes at offset 0, with the block size as a little-endian value at offset 64.
    // Byte 67 is still zero from the stored size of 6, so 0x10 in byte 66 makes 0x00100000, or
    // 1048576.
    store.GetDataAt(0, head, 72);
    head[64] = 0x00;
    head[65] = 0x00;
    head[66] = 0x10; // 1 MiB announced
    store.SetStoring(TRUE);
    // Only the head is overwritten; the six stored bytes of the block stay as they were.
    store.SetDataAt(0, head, 72);
    store.SetStoring(FALSE);
    xMediaType damaged;
    damaged.Serialize(&store);
    EXPECT_EQ(damaged.cbFormat, 6u);
    EXPECT_EQ(damaged.pbFormat[5], 6);

    // A head cut short leaves an empty type.
    xArchive cut;
    cut.SetStoring(TRUE);
    // 40 of the 72 head bytes are present. The major type lies within them, yet the loaded type
    // must not keep it.
    cut.SetDataAt(0, head, 40);
    cut.SetStoring(FALSE);
    xMediaType none;
    none.Serialize(&cut);
    EXPECT_EQ(none.majortype, GUID_NULL);
    EXPECT_EQ(none.cbFormat, 0u);
}

TEST(MediaTypeStored, StreamFormRoundTripsAndStaysInStep) {
    xMediaType first = SmallBlockType();
    xMediaType second = VideoType(FORMAT_VideoInfo, 88);
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        first.Serialize(ar);
        second.Serialize(ar);
        // The marker behind the two types comes back intact only if both loads consumed exactly
        // what their stores wrote.
        ar << 0x12345678u;
        // Closing flushes the archive's buffer into the file, which has to happen before the file
        // is rewound and read.
        ar.Close();
    }
    file.SeekToBegin();
    {
        CArchive ar(&file, CArchive::load);
        xMediaType a, b;
        a.Serialize(ar);
        b.Serialize(ar);
        unsigned tail = 0;
        ar >> tail;
        ExpectSameFields(first, a);
        ExpectSameFields(second, b);
        EXPECT_EQ(tail, 0x12345678u);
    }

    // An announced block beyond the cap is cut to it, and the rest is read past.
    CMemFile big;
    {
        CArchive ar(&big, CArchive::store);
        BYTE head[72] = {};
        ULONG announced = xMediaType::kMaxStoredFormat + 100;
        std::memcpy(head + 64, &announced, 4);
        ar.Write(head, 72);
        // The whole announced length is really written, 100 bytes beyond the cap. The loader must
        // keep the first kMaxStoredFormat bytes and skip the last 100, or the marker would be read
        // from block data.
        std::vector<BYTE> block(announced, 0xAB);
        ar.Write(block.data(), announced);
        ar << 0xCAFEu;
        ar.Close();
    }
    big.SeekToBegin();
    CArchive ar(&big, CArchive::load);
    xMediaType capped;
    capped.Serialize(ar);
    EXPECT_EQ(capped.cbFormat, xMediaType::kMaxStoredFormat);
    unsigned tail = 0;
    ar >> tail;
    EXPECT_EQ(tail, 0xCAFEu);
}

TEST(GuidNaming, TablesAndFallbacks) {
    char buffer[128];
    // A result of 0 means a name was found, 1 that the fallback text was written. The two
    // functions use different names for the same GUID.
    EXPECT_EQ(GetGuidName(buffer, FORMAT_MPEG2_VIDEO), 0);
    EXPECT_STREQ(buffer, "WMFORMAT_MPEG2Video");
    EXPECT_STREQ(GetMediaGuidName(FORMAT_MPEG2_VIDEO), "FORMAT_MPEG2_VIDEO");
    GUID unknown{0x12345678, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
    EXPECT_EQ(GetGuidName(buffer, unknown), 1);
    EXPECT_STREQ(buffer, "GUID_NULL");

    struct Case {
        GUID guid;
        // The first character sits in the lowest byte. With just two characters the upper bytes
        // are zero and the name ends after them, as in MEDIASUBTYPE_ab. The small numbers are wave
        // format tags, which are named through a table instead of being spelled out.
        const char* name;
    } cases[] = {{FourccGuid('X' | 'V' << 8 | 'I' << 16 | 'D' << 24), "MEDIASUBTYPE_XVID"},
                 {FourccGuid(0x55), "MEDIASUBTYPE_MP3"},
                 {FourccGuid(0x50), "MEDIASUBTYPE_MPEG1AudioPayload"}, // layer II sound is no MP3
                 {FourccGuid(0x2000), "MEDIASUBTYPE_AC3"},
                 {FourccGuid('d' | 'v' << 8 | '2' << 16 | '5' << 24), "MEDIASUBTYPE_dv25"},
                 {FourccGuid('a' | 'b' << 8), "MEDIASUBTYPE_ab"},
                 {GUID_NULL, "Unknown"},
                 {unknown, "Unknown"},
                 {MEDIASUBTYPE_YV12, "MEDIASUBTYPE_YV12"},
                 {MEDIATYPE_Video, "MEDIATYPE_Video"}};
    for (const Case& c : cases)
        EXPECT_STREQ(GetMediaGuidName(c.guid), c.name);

    AM_MEDIA_TYPE mt{};
    mt.formattype = FORMAT_WaveFormatEx;
    // The size counts the terminating zero, so 8 leaves room for 7 characters and a cut name still
    // returns 0.
    EXPECT_EQ(GetFormatTypeName(buffer, &mt, 8), 0);
    EXPECT_STREQ(buffer, "FORMAT_"); // at most 7 characters
    mt.formattype = unknown;
    EXPECT_EQ(GetFormatTypeName(buffer, &mt, sizeof(buffer)), 1);
    EXPECT_STREQ(buffer, "Format_None");
    mt.majortype = MEDIATYPE_Audio;
    mt.subtype = unknown;
    // An unknown subtype is printed in full here, where GetMediaGuidName would answer Unknown.
    ASSERT_EQ(GetMediaTypeName(buffer, &mt), S_OK);
    EXPECT_STREQ(buffer, "MEDIATYPE_Audio  {12345678-0001-0002-0304-05060708090A}");

    // Only a leading MEDIASUBTYPE_ is removed; other text comes back unchanged.
    EXPECT_STREQ(StripSubtypePrefix("MEDIASUBTYPE_MP3"), "MP3");
    EXPECT_STREQ(StripSubtypePrefix("Unknown"), "Unknown");
    EXPECT_STREQ(StripSubtypePrefix("FORMAT_MPEG2_VIDEO"), "FORMAT_MPEG2_VIDEO");
}

// 720 / 576 is 1.25. A rectangle whose bottom lies above its top, here 5 against 10, gives 0 and
// not a negative ratio.
TEST(AspectRatio, OfRectangles) {
    EXPECT_DOUBLE_EQ(GetRectAspectRatio(RECT{0, 0, 720, 576}), 1.25);
    EXPECT_EQ(GetRectAspectRatio(RECT{0, 0, 0, 576}), 0);
    EXPECT_EQ(GetRectAspectRatio(RECT{10, 10, 20, 5}), 0);
}

TEST(WaveFormat, DisplayTexts) {
    DirectShow::xWaveFormatEx f;
    EXPECT_STREQ(f.GetDisplayText(0), "No format");
    f.wFormatTag = 1;
    f.nSamplesPerSec = 44100;
    f.wBitsPerSample = 16;
    f.nChannels = 2;
    f.nAvgBytesPerSec = 176400;
    // The rate is bytes per second times 8 in thousands: 176400 * 8 = 1411200, shown as 1411K.
    // With zero bits per sample the slash part is dropped, and 24000 * 8 gives 192K.
    EXPECT_STREQ(f.GetDisplayText(3), "44100/16 1411K Stereo");
    f.nSamplesPerSec = 48000;
    f.wBitsPerSample = 0;
    f.nChannels = 1;
    f.nAvgBytesPerSec = 24000;
    EXPECT_STREQ(f.GetDisplayText(0), "48000 192K Mono");
}
