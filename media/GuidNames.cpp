/*
 * Gives GUIDs readable names from three sources: the table of SDK constants, a short list of
 * well-known GUIDs, and the first field of GUIDs built on the FOURCC pattern. GetGuidName,
 * GetFormatTypeName and GetMediaTypeName ask the table alone, each with its own fallback text.
 * GetMediaGuidName goes through all three sources, so the two ways can name one GUID differently:
 * FORMAT_MPEG2_VIDEO is "WMFORMAT_MPEG2Video" by the table and "FORMAT_MPEG2_VIDEO" by the list.
 */
#include "media/GuidNames.h"

#include "platform/com/ComApi.h"
#include "platform/dshow/Uuids.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

// Holds the address of a GUID constant, not a copy, so a row can only name a GUID that exists as
// an object elsewhere.
struct NamedGuid {
    const GUID* guid;
    const char* name;
};

// FORMAT_MPEG2_VIDEO is also the Windows Media format of MPEG-2 video, whose name comes first.
#define TLX_NAMED(g)                                                                                                   \
    { &g, #g }
// Row order matters: TableName stops at the first match, so a GUID listed twice gets the name of
// its upper row.
const NamedGuid kTable[] = {
    {&FORMAT_MPEG2_VIDEO, "WMFORMAT_MPEG2Video"},
    TLX_NAMED(MEDIATYPE_Video),
    TLX_NAMED(MEDIATYPE_Audio),
    TLX_NAMED(MEDIATYPE_Text),
    TLX_NAMED(MEDIATYPE_Interleaved),
    TLX_NAMED(MEDIATYPE_Stream),
    TLX_NAMED(MEDIASUBTYPE_RGB565),
    TLX_NAMED(MEDIASUBTYPE_RGB555),
    TLX_NAMED(MEDIASUBTYPE_RGB24),
    TLX_NAMED(MEDIASUBTYPE_RGB32),
    TLX_NAMED(MEDIASUBTYPE_MPEG1Packet),
    TLX_NAMED(MEDIASUBTYPE_MPEG1Payload),
    TLX_NAMED(MEDIASUBTYPE_MPEG1System),
    TLX_NAMED(MEDIASUBTYPE_MPEG1Video),
    TLX_NAMED(MEDIASUBTYPE_MPEG1Audio),
    TLX_NAMED(MEDIASUBTYPE_Avi),
    TLX_NAMED(MEDIASUBTYPE_WAVE),
    TLX_NAMED(MEDIASUBTYPE_MPEG2_VIDEO),
    TLX_NAMED(MEDIASUBTYPE_MPEG2_PROGRAM),
    TLX_NAMED(MEDIASUBTYPE_MPEG2_AUDIO),
    TLX_NAMED(MEDIASUBTYPE_DOLBY_AC3),
    TLX_NAMED(MEDIASUBTYPE_PCM),
    TLX_NAMED(MEDIASUBTYPE_YV12),
    TLX_NAMED(MEDIASUBTYPE_YUY2),
    TLX_NAMED(MEDIASUBTYPE_IYUV),
    TLX_NAMED(MEDIASUBTYPE_dvsd),
    TLX_NAMED(FORMAT_None),
    TLX_NAMED(FORMAT_VideoInfo),
    TLX_NAMED(FORMAT_VideoInfo2),
    TLX_NAMED(FORMAT_WaveFormatEx),
    TLX_NAMED(FORMAT_MPEGVideo),
    TLX_NAMED(FORMAT_MPEGStreams),
    TLX_NAMED(FORMAT_DvInfo),
    TLX_NAMED(FORMAT_MPEG2_VIDEO),
    TLX_NAMED(TIME_FORMAT_FRAME),
    TLX_NAMED(TIME_FORMAT_BYTE),
    TLX_NAMED(TIME_FORMAT_SAMPLE),
    TLX_NAMED(TIME_FORMAT_FIELD),
    TLX_NAMED(TIME_FORMAT_MEDIA_TIME),
    TLX_NAMED(CLSID_FilterGraph),
    TLX_NAMED(CLSID_SystemClock),
    TLX_NAMED(CLSID_AsyncReader),
    TLX_NAMED(CLSID_FilterMapper2),
    TLX_NAMED(CLSID_SystemDeviceEnum),
    TLX_NAMED(CLSID_CDeviceMoniker),
    TLX_NAMED(CLSID_SampleGrabber),
    TLX_NAMED(CLSID_NullRenderer),
    TLX_NAMED(CLSID_ActiveMovieCategories),
    TLX_NAMED(CLSID_LegacyAmFilterCategory),
    TLX_NAMED(CLSID_AudioInputDeviceCategory),
    TLX_NAMED(CLSID_AudioCompressorCategory),
    TLX_NAMED(CLSID_VideoCompressorCategory),
    TLX_NAMED(CLSID_AudioRendererCategory),
    TLX_NAMED(CLSID_DeviceControlCategory),
    TLX_NAMED(CLSID_VideoInputDeviceCategory),
    TLX_NAMED(IID_IPin),
    TLX_NAMED(IID_IEnumPins),
    TLX_NAMED(IID_IEnumFilters),
    TLX_NAMED(IID_IBaseFilter),
    TLX_NAMED(IID_IReferenceClock),
    TLX_NAMED(IID_IMediaFilter),
    TLX_NAMED(IID_IMediaSample),
    TLX_NAMED(IID_IMemAllocator),
    TLX_NAMED(IID_IMemInputPin),
    TLX_NAMED(IID_IFilterGraph),
    TLX_NAMED(IID_IMediaEventSink),
    TLX_NAMED(IID_IFileSourceFilter),
    TLX_NAMED(IID_IGraphBuilder),
    TLX_NAMED(IID_IAsyncReader),
    TLX_NAMED(IID_IMediaControl),
    TLX_NAMED(IID_IBasicAudio),
    TLX_NAMED(IID_IVideoWindow),
    TLX_NAMED(IID_IBasicVideo),
    TLX_NAMED(IID_IMediaEvent),
    TLX_NAMED(IID_IMediaEventEx),
    TLX_NAMED(IID_IBasicVideo2),
    TLX_NAMED(IID_IEnumMediaTypes),
    TLX_NAMED(IID_IMediaSeeking),
    TLX_NAMED(IID_IFileSinkFilter),
    TLX_NAMED(IID_IAMFilterMiscFlags),
    TLX_NAMED(IID_IFilterMapper2),
    TLX_NAMED(IID_ICreateDevEnum),
    TLX_NAMED(IID_ISampleGrabber),
    TLX_NAMED(IID_ISampleGrabberCB),
    TLX_NAMED(IID_IAMStreamConfig),
    TLX_NAMED(IID_IConfigAviMux),
    TLX_NAMED(IID_IConfigInterleaving),
};
#undef TLX_NAMED

// Null tells the caller that the table lacks the GUID; the fallback text is left to each caller
// because they differ.
const char* TableName(const GUID& guid) {
    for (const NamedGuid& e : kTable)
        if (*e.guid == guid)
            return e.name;
    return nullptr;
}

// The last eight bytes shared by GUIDs made from a FOURCC or a wave-format tag. Both the test and
// the builder below use them, so whatever FourccGuid makes, IsFourccGuid recognises.
constexpr BYTE kFourccTail[8] = {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

bool IsFourccGuid(const GUID& g) {
    return g.Data2 == 0x0000 && g.Data3 == 0x0010 && std::memcmp(g.Data4, kFourccTail, 8) == 0;
}

// Packs the first character into the lowest byte: "DX50" becomes 0x30355844. The BYTE casts keep a
// character above 0x7F from spreading its sign into the higher bytes. The array type accepts
// exactly four characters and the terminator.
DWORD Fourcc(const char (&text)[5]) {
    return DWORD(BYTE(text[0])) | DWORD(BYTE(text[1])) << 8 | DWORD(BYTE(text[2])) << 16 | DWORD(BYTE(text[3])) << 24;
}

// GUIDs named before the table is asked: the ones it lacks, and one it names otherwise.
struct WellKnown {
    // Kept by value, unlike in NamedGuid, because these GUIDs are mostly spelled out or computed
    // in the list and have no constant to point to.
    GUID guid;
    const char* name;
};
// The list is built on the first call and stays for the life of the program, so the returned
// pointer remains valid. The comparison is exact, so the letter case of a FOURCC counts: "dv25" is
// found here, while "DV25" falls through to the spelled-out code in GetMediaGuidName.
const WellKnown* FindWellKnown(const GUID& guid) {
    static const WellKnown kList[] = {
        {FORMAT_MPEG2_VIDEO, "FORMAT_MPEG2_VIDEO"},
        {{0x36523b13, 0x8ee5, 0x11d1, {0x8c, 0xa3, 0x00, 0x60, 0xb0, 0x57, 0x66, 0x4a}}, "MEDIATYPE_MPEG2_PACK"},
        {{0x455f176c, 0x4b06, 0x47ce, {0x9a, 0xef, 0x8c, 0xae, 0xf7, 0x3d, 0xf7, 0xb5}}, "MEDIATYPE_MPEG2_SECTIONS"},
        {{0xb3c7397c, 0xd303, 0x414d, {0xb3, 0x3c, 0x4e, 0xd2, 0xc9, 0xd2, 0x97, 0x33}}, "MEDIASUBTYPE_ATSC_SI"},
        {{0xe9dd31a3, 0x221d, 0x4adb, {0x85, 0x32, 0x9a, 0xf3, 0x09, 0xc1, 0xa4, 0x08}}, "MEDIASUBTYPE_DVB_SI"},
        {{0xc892e55b, 0x252d, 0x42b5, {0xa3, 0x16, 0xd9, 0x97, 0xe7, 0xa5, 0xd9, 0x95}}, "MEDIASUBTYPE_MPEG2DATA"},
        {{0x138aa9a4, 0x1ee2, 0x4c5b, {0x98, 0x8e, 0x19, 0xab, 0xfd, 0xbc, 0x8a, 0x11}},
         "MEDIASUBTYPE_MPEG2_TRANSPORT_STRIDE"},
        {{0xe06d8033, 0xdb46, 0x11cf, {0xb4, 0xd1, 0x00, 0x80, 0x5f, 0x6c, 0xbb, 0xea}}, "MEDIASUBTYPE_DTS"},
        {{0xe06d8034, 0xdb46, 0x11cf, {0xb4, 0xd1, 0x00, 0x80, 0x5f, 0x6c, 0xbb, 0xea}}, "MEDIASUBTYPE_SDDS"},
        {FourccGuid(Fourcc("7R32")), "MEDIASUBTYPE_RGB32_D3D_DX7_RT"},
        {FourccGuid(Fourcc("7R16")), "MEDIASUBTYPE_RGB16_D3D_DX7_RT"},
        {FourccGuid(Fourcc("7A88")), "MEDIASUBTYPE_ARGB32_D3D_DX7_RT"},
        {FourccGuid(Fourcc("7A44")), "MEDIASUBTYPE_ARGB4444_D3D_DX7_RT"},
        {FourccGuid(Fourcc("7A15")), "MEDIASUBTYPE_ARGB1555_D3D_DX7_RT"},
        {FourccGuid(Fourcc("S340")), "MEDIASUBTYPE_S340"},
        {FourccGuid(Fourcc("S342")), "MEDIASUBTYPE_S342"},
        {FourccGuid(Fourcc("dv25")), "MEDIASUBTYPE_dv25"},
        {FourccGuid(Fourcc("dv50")), "MEDIASUBTYPE_dv50"},
        {FourccGuid(Fourcc("dvh1")), "MEDIASUBTYPE_dvh1"},
        {FourccGuid(Fourcc("DX50")), "MEDIASUBTYPE_DivX5"},
        {FourccGuid(Fourcc("DIV3")), "MEDIASUBTYPE_DivX3"},
    };
    for (const WellKnown& e : kList)
        if (e.guid == guid)
            return &e;
    return nullptr;
}

// Names a wave-format tag taken from the first field of a FOURCC-pattern GUID. The tags listed all
// fit in 16 bits, so a code of four printable characters, whose upper bytes are not zero, cannot
// be mistaken for one.
const char* WaveTagName(DWORD tag) {
    switch (tag) {
    case 0x1:
        return "MEDIASUBTYPE_PCM";
    case 0x50:
        return "MEDIASUBTYPE_MPEG1AudioPayload"; // MPEG-1 layers I and II, not MP3
    case 0x55:
        return "MEDIASUBTYPE_MP3";
    case 0xFF:
        return "MEDIASUBTYPE_AAC";
    case 0x130:
        return "MEDIASUBTYPE_ACELP";
    case 0x161:
        return "MEDIASUBTYPE_WMAudio";
    case 0x162:
        return "MEDIASUBTYPE_WMAudio9";
    case 0x163:
        return "MEDIASUBTYPE_WMAudioLossless";
    case 0x2000:
        return "MEDIASUBTYPE_AC3";
    case 0x2001:
        return "MEDIASUBTYPE_DTS";
    case 0xF1AC:
        return "MEDIASUBTYPE_FLAC";
    case 0x674F:
        return "MEDIASUBTYPE_Vorbis";
    case 0x704F:
        return "MEDIASUBTYPE_Opus";
    default:
        return nullptr;
    }
}

// Cuts the text to the buffer and terminates it; callers pass 64 bytes, ample for the 38
// characters of a braced GUID.
void BracedText(char* out, size_t size, const GUID& guid) {
    std::snprintf(out, size, "%s", tlx::com::GuidToString(guid).c_str());
}

} // namespace

// Only the first field varies: 0x32315659 ("YV12") gives {32315659-0000-0010-8000-00AA00389B71}.
GUID FourccGuid(DWORD fourcc) {
    GUID g{fourcc, 0x0000, 0x0010, {}};
    std::memcpy(g.Data4, kFourccTail, 8);
    return g;
}

// The caller's buffer must hold the longest table name, 30 characters, and the terminator. The
// all-zero GUID is not in the table either, so it too comes back as "GUID_NULL" with 1.
int GetGuidName(char* out, const GUID& guid) {
    const char* name = TableName(guid);
    std::strcpy(out, name ? name : "GUID_NULL");
    return name ? 0 : 1;
}

// With no room at all the buffer is left untouched. A null type counts as not found. The spelling
// tells the cases apart: a type that really has FORMAT_None gives "FORMAT_None" and 0, the
// fallback is "Format_None" and 1.
int GetFormatTypeName(char* out, const AM_MEDIA_TYPE* type, int size) {
    if (size <= 0)
        return 1;
    const char* name = type ? TableName(type->formattype) : nullptr;
    std::snprintf(out, static_cast<size_t>(size), "%s", name ? name : "Format_None");
    return name ? 0 : 1;
}

// For a null type nothing is written to the buffer. Each half is limited to 63 characters, so 129
// bytes hold both, the two spaces and the terminator.
HRESULT GetMediaTypeName(char* out, const AM_MEDIA_TYPE* type) {
    if (!type)
        return E_POINTER;
    char major[64], sub[64];
    if (const char* n = TableName(type->majortype))
        std::snprintf(major, sizeof(major), "%s", n);
    else
        BracedText(major, sizeof(major), type->majortype);
    if (const char* n = TableName(type->subtype))
        std::snprintf(sub, sizeof(sub), "%s", n);
    else
        BracedText(sub, sizeof(sub), type->subtype);
    std::sprintf(out, "%s  %s", major, sub);
    return S_OK;
}

// The order of the lookups decides the name. The list goes before the table to override its name
// for FORMAT_MPEG2_VIDEO, and wave tags go before characters because a tag such as 0x55 has no
// readable four-character form. Only a spelled-out FOURCC uses the static buffer; the other
// results are literals.
const char* GetMediaGuidName(const GUID& guid) {
    static char text[64];
    if (const WellKnown* w = FindWellKnown(guid))
        return w->name;
    if (const char* n = TableName(guid))
        return n;
    if (IsFourccGuid(guid)) {
        if (const char* n = WaveTagName(guid.Data1))
            return n;
        // The characters are read from the lowest byte up, the reverse of Fourcc: 0x44495658 gives
        // "XVID". The fifth byte stays zero as the terminator, and a zero byte within the code
        // ends the name early.
        char code[5] = {};
        for (int i = 0; i < 4; ++i)
            code[i] = static_cast<char>((guid.Data1 >> (8 * i)) & 0xFF);
        std::snprintf(text, sizeof(text), "MEDIASUBTYPE_%s", code);
        return text;
    }
    return "Unknown";
}

// The result points into the text passed in, so it lives no longer than that text. Null comes back
// as null.
const char* StripSubtypePrefix(const char* name) {
    static const char kPrefix[] = "MEDIASUBTYPE_";
    if (name && strncasecmp(name, kPrefix, sizeof(kPrefix) - 1) == 0)
        return name + sizeof(kPrefix) - 1;
    return name;
}
