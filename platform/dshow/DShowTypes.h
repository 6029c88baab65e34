// Structures of the media layer with the platform's layout. Those read as bytes (format blocks)
// keep their 32-bit-platform offsets, asserted below; AM_MEDIA_TYPE holds pointers and is only
// ever stored field by field.
#pragma once

#include "platform/com/Unknown.h"
#include "platform/gdi/Gdi.h"

// Counts units of 100 nanoseconds, so one second is 10,000,000.
typedef LONGLONG REFERENCE_TIME;
typedef REFERENCE_TIME* LPREFERENCE_TIME;
typedef LONG_PTR OAHWND;
typedef LONG_PTR OAEVENT;
typedef long OAFilterState;
// Automation's true has all bits set and differs from the BOOL value 1, so test such a flag
// against OAFALSE rather than comparing it with TRUE.
#define OATRUE (-1)
#define OAFALSE (0)

// The format block is a separate allocation of cbFormat bytes at pbFormat, and formattype tells
// which structure to read there. Copying the struct alone copies only the pointers, so both copies
// would then share one block and one pUnk reference.
struct AM_MEDIA_TYPE {
    GUID majortype;
    GUID subtype;
    BOOL bFixedSizeSamples;
    BOOL bTemporalCompression;
    ULONG lSampleSize;
    GUID formattype;
    IUnknown* pUnk;
    ULONG cbFormat;
    BYTE* pbFormat;
};

#pragma pack(push, 1)
// Byte packing keeps this at 18 bytes. With natural alignment the DWORD members would round the
// size up to 20, and extra format bytes placed after the structure would be looked for at the
// wrong offset.
struct WAVEFORMATEX {
    WORD wFormatTag;
    WORD nChannels;
    DWORD nSamplesPerSec;
    DWORD nAvgBytesPerSec;
    WORD nBlockAlign;
    WORD wBitsPerSample;
    WORD cbSize;
};
#pragma pack(pop)
#define WAVE_FORMAT_PCM 1

struct VIDEOINFOHEADER {
    RECT rcSource;
    RECT rcTarget;
    DWORD dwBitRate;
    DWORD dwBitErrorRate;
    REFERENCE_TIME AvgTimePerFrame;
    BITMAPINFOHEADER bmiHeader;
};

// Matches VIDEOINFOHEADER up to AvgTimePerFrame, then inserts six DWORDs: 48 + 24 puts bmiHeader
// at 72 instead of 48. Code must therefore check the format type before it reaches for the bitmap
// header.
struct VIDEOINFOHEADER2 {
    RECT rcSource;
    RECT rcTarget;
    DWORD dwBitRate;
    DWORD dwBitErrorRate;
    REFERENCE_TIME AvgTimePerFrame;
    DWORD dwInterlaceFlags;
    DWORD dwCopyProtectFlags;
    DWORD dwPictAspectRatioX;
    DWORD dwPictAspectRatioY;
    // Both names share the four bytes at offset 64, so writing one changes the other.
    union {
        DWORD dwControlFlags;
        DWORD dwReserved1;
    };
    DWORD dwReserved2;
    BITMAPINFOHEADER bmiHeader;
};

struct MPEG1VIDEOINFO {
    VIDEOINFOHEADER hdr;
    DWORD dwStartTimeCode;
    DWORD cbSequenceHeader;
    // The first byte of a run that continues past the structure for cbSequenceHeader bytes. The
    // run starts at 96, but sizeof is 104 because the 8-byte alignment of the times pads the end,
    // so compute block sizes from the offset: a 12-byte header ends at 108.
    BYTE bSequenceHeader[1];
};

struct MPEG2VIDEOINFO {
    VIDEOINFOHEADER2 hdr;
    DWORD dwStartTimeCode;
    DWORD cbSequenceHeader;
    DWORD dwProfile;
    DWORD dwLevel;
    DWORD dwFlags;
    // Starts the variable part at offset 132; the declared element brings the structure to 136,
    // already a multiple of 8, so no padding follows it.
    DWORD dwSequenceHeader[1];
};

struct DVINFO {
    DWORD dwDVAAuxSrc;
    DWORD dwDVAAuxCtl;
    DWORD dwDVAAuxSrc1;
    DWORD dwDVAAuxCtl1;
    DWORD dwDVVAuxSrc;
    DWORD dwDVVAuxCtl;
    DWORD dwDVReserved[2];
};

// These checks stop the build if a compiler or a changed member type moves a field, since format
// blocks are read by offset.
static_assert(sizeof(WAVEFORMATEX) == 18 && offsetof(WAVEFORMATEX, nAvgBytesPerSec) == 8 &&
              offsetof(WAVEFORMATEX, cbSize) == 16);
static_assert(sizeof(BITMAPINFOHEADER) == 40);
static_assert(sizeof(VIDEOINFOHEADER) == 88 && offsetof(VIDEOINFOHEADER, dwBitRate) == 32 &&
              offsetof(VIDEOINFOHEADER, AvgTimePerFrame) == 40 && offsetof(VIDEOINFOHEADER, bmiHeader) == 48);
static_assert(sizeof(VIDEOINFOHEADER2) == 112 && offsetof(VIDEOINFOHEADER2, dwPictAspectRatioX) == 56 &&
              offsetof(VIDEOINFOHEADER2, dwPictAspectRatioY) == 60 && offsetof(VIDEOINFOHEADER2, bmiHeader) == 72);
static_assert(offsetof(MPEG1VIDEOINFO, dwStartTimeCode) == 88 && offsetof(MPEG1VIDEOINFO, cbSequenceHeader) == 92 &&
              offsetof(MPEG1VIDEOINFO, bSequenceHeader) == 96 && sizeof(MPEG1VIDEOINFO) == 104);
static_assert(offsetof(MPEG2VIDEOINFO, dwStartTimeCode) == 112 && offsetof(MPEG2VIDEOINFO, dwProfile) == 120 &&
              offsetof(MPEG2VIDEOINFO, dwSequenceHeader) == 132 && sizeof(MPEG2VIDEOINFO) == 136);
static_assert(sizeof(DVINFO) == 32 && offsetof(DVINFO, dwDVVAuxSrc) == 16);

enum FILTER_STATE { State_Stopped = 0, State_Paused = 1, State_Running = 2 };
enum PIN_DIRECTION { PINDIR_INPUT = 0, PINDIR_OUTPUT = 1 };

// Counts WCHAR units including the terminator, so a name holds at most 127 units.
#define MAX_PIN_NAME 128
#define MAX_FILTER_NAME 128

struct IBaseFilter;
struct IFilterGraph;
struct PIN_INFO {
    IBaseFilter* pFilter;
    PIN_DIRECTION dir;
    WCHAR achName[MAX_PIN_NAME];
};
struct FILTER_INFO {
    WCHAR achName[MAX_FILTER_NAME];
    IFilterGraph* pGraph;
};

struct ALLOCATOR_PROPERTIES {
    long cBuffers;
    long cbBuffer;
    long cbAlign;
    long cbPrefix;
};

// Seeking capabilities and flags.
#define AM_SEEKING_CanSeekAbsolute 0x1
#define AM_SEEKING_CanSeekForwards 0x2
#define AM_SEEKING_CanSeekBackwards 0x4
#define AM_SEEKING_CanGetCurrentPos 0x8
#define AM_SEEKING_CanGetStopPos 0x10
#define AM_SEEKING_CanGetDuration 0x20
#define AM_SEEKING_NoPositioning 0x0
#define AM_SEEKING_AbsolutePositioning 0x1
#define AM_SEEKING_RelativePositioning 0x2
#define AM_SEEKING_IncrementalPositioning 0x3
// The low two bits hold one number from 0 to 3, not separate flags: incremental (3) is not
// absolute plus relative. Mask first, then compare; 0x5 & 0x3 is 1, absolute positioning, with the
// key-frame flag beside it.
#define AM_SEEKING_PositioningBitsMask 0x3
#define AM_SEEKING_SeekToKeyFrame 0x4
#define AM_SEEKING_ReturnTime 0x8

// Merits and mapper flags.
#define MERIT_PREFERRED 0x800000
#define MERIT_NORMAL 0x600000
#define MERIT_UNLIKELY 0x400000
// Automatic graph building passes over filters whose merit is not above this value, which includes
// both compressor merits below.
#define MERIT_DO_NOT_USE 0x200000
#define MERIT_SW_COMPRESSOR 0x100000
#define MERIT_HW_COMPRESSOR 0x100050
#define REG_PINFLAG_B_ZERO 0x1
#define REG_PINFLAG_B_RENDERER 0x2
#define REG_PINFLAG_B_MANY 0x4
#define REG_PINFLAG_B_OUTPUT 0x8

// Holds pointers to the GUIDs, not copies, so the GUIDs must stay valid while the registration
// data is being read.
struct REGPINTYPES {
    const CLSID* clsMajorType;
    const CLSID* clsMinorType;
};
struct REGPINMEDIUM {
    CLSID clsMedium;
    DWORD dw1;
    DWORD dw2;
};
// Each array pointer goes with the count before it: nMediaTypes for lpMediaType and nMediums for
// lpMedium.
struct REGFILTERPINS2 {
    DWORD dwFlags;
    UINT cInstances;
    UINT nMediaTypes;
    const REGPINTYPES* lpMediaType;
    UINT nMediums;
    const REGPINMEDIUM* lpMedium;
    const CLSID* clsPinCategory;
};
struct REGFILTER2 {
    DWORD dwVersion; // 2: the pins are REGFILTERPINS2
    DWORD dwMerit;
    ULONG cPins2;
    const REGFILTERPINS2* rgPins2;
};

#define AM_FILTER_MISC_FLAGS_IS_RENDERER 0x1
#define AM_FILTER_MISC_FLAGS_IS_SOURCE 0x2

// Sample flags of IMemAllocator::GetBuffer.
#define AM_GBF_PREVFRAMESKIPPED 1
#define AM_GBF_NOTASYNCPOINT 2
// Asks for a failure code at once instead of blocking until a buffer is free.
#define AM_GBF_NOWAIT 4

enum InterleavingMode {
    INTERLEAVE_NONE = 0,
    INTERLEAVE_CAPTURE = 1,
    INTERLEAVE_FULL = 2,
    INTERLEAVE_NONE_BUFFERED = 3
};

typedef DWORD_PTR HSEMAPHORE;
typedef DWORD_PTR HEVENT;
