// The configuration interfaces of the maker's filters. Callers reach methods by position (counted
// from 1 after IUnknown's), so the order here is fixed.
#pragma once

#include "platform/maker/MakerGuids.h"

namespace tlx::maker {

constexpr int kVideoRecordSize = 208;
constexpr int kVideoEncoderVersion = 4503;
constexpr int kAudioEncoderVersion = 4010;

struct IMpegVideoEncoderConfig : IUnknown {
    // 1: the 208-byte parameter record (little-endian int32 fields); it takes effect at the next start.
    STDMETHOD(SetParameters)(const BYTE* record) = 0;
    // 2: the record in force.
    STDMETHOD(GetParameters)(BYTE* record) = 0;
};

struct IMpegVideoEncoderVersion : IUnknown {
    // 1
    STDMETHOD(GetVersion)(int* version) = 0;
};

struct IMpegAudioEncoderConfig : IUnknown {
    STDMETHOD(GetOutputSampleRate)(int* hz) = 0;     // 1
    STDMETHOD(SetOutputSampleRate)(int hz) = 0;      // 2: 32000, 44100 or 48000
    STDMETHOD(SetBitrate)(int bitsPerSecond) = 0;    // 3: a layer II rate (default 224000)
    STDMETHOD(GetVersion)(int* version) = 0;         // 4
    STDMETHOD(SetInternalResampling)(int on) = 0;    // 5
};

struct IMpegRequantConfig : IUnknown {
    // 1: the output size in percent of the input (1..100; 100 passes the stream through).
    STDMETHOD(SetFactor)(int percent) = 0;
    // 2
    STDMETHOD(GetFactor)(int* percent) = 0;
};

} // namespace tlx::maker
