// The configuration interfaces of the maker's filters. Callers reach methods by position (counted
// from 1 after IUnknown's), so the order here is fixed.
#pragma once

#include "maker/filters/MakerGuids.h"

namespace maker::filters {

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
    STDMETHOD(GetOutputSampleRate)(int* hz) = 0;  // 1
    STDMETHOD(SetOutputSampleRate)(int hz) = 0;   // 2: 32000, 44100 or 48000
    STDMETHOD(SetBitrate)(int bitsPerSecond) = 0; // 3: a layer II rate (default 224000)
    STDMETHOD(GetVersion)(int* version) = 0;      // 4
    STDMETHOD(SetInternalResampling)(int on) = 0; // 5
};

struct IMpegRequantConfig : IUnknown {
    // 1: the output size in percent of the input (1..100; 100 passes the stream through).
    STDMETHOD(SetFactor)(int percent) = 0;
    // 2
    STDMETHOD(GetFactor)(int* percent) = 0;
};

// The multiple-file source's DVD settings. Title sets are numbered from 1, a title set's program
// chains from 0, as the DVD source record holds them; the chain is read from the title set's VOB
// files VTS_nn_1.VOB onward. With audio tracks named, the delivered stream carries only those of
// the title's audio streams.
struct IDvdSourceSettings : IUnknown {
    STDMETHOD(ResetSelection)() = 0;               // 1: title, chain, mode
    STDMETHOD(SetChainMode)(int on) = 0;           // 2: 1: only the chain's cells
    STDMETHOD(GetTitle)(int* titleSet) = 0;        // 3
    STDMETHOD(SetTitle)(int titleSet) = 0;         // 4
    STDMETHOD(SetPgc)(int pgc) = 0;                // 5
    STDMETHOD(GetPgc)(int* pgc) = 0;               // 6
    STDMETHOD(GetAudioTrackCount)(int* count) = 0; // 7
    // 8: an audio track to keep, also written raw to `file` (null: it stays only in the program stream)
    STDMETHOD(AddAudioTrack)(const char* file, int flags, int streamIndex) = 0;
    STDMETHOD(AddSubpicture)(const char* file, int streamIndex) = 0; // 9
    STDMETHOD(ClearStreams)() = 0;                                   // 10: no audio, no subpictures
};

} // namespace maker::filters
