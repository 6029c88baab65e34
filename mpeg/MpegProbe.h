// Quick questions about a file that may hold MPEG video, answered from its first 128 KiB by
// searching for video start codes wherever they lie (elementary and program streams alike).
#pragma once

#include <cstdint>

namespace mpdx {

// The fields of an MPEG video sequence header.  The caller zeroes it before parsing.
struct SequenceHeaderInfo {
    int32_t verticalSize;   // lines
    int32_t horizontalSize; // pixels
    int32_t aspectRatio;    // code; 3 = 16:9
    int32_t frameRateCode;
    int32_t bitRate;       // bits per second (the 18-bit field x 400)
    int32_t marker;        // the marker bit after the rate
    int32_t vbvBufferSize; // bits (the 10-bit field x 16384)
    int32_t constrainedParameters;
    int32_t loadIntraQuantiserMatrix;
    uint8_t valid; // sizes 11..4096 and a bit rate below 500,000,000
};

// Results of the file functions when the file cannot be read.
constexpr int ProbeNoMemory = -98;
constexpr int ProbeCannotOpen = -96;

// 0: no sequence header; 1: MPEG-1 (a sequence header, no extension start code); 2: MPEG-2 (both).
int mpegStreamKind(const uint8_t* bytes, int count);
int mpegFileKind(const char* path);
// 3 when the sequence header found has the aspect-ratio code 3 (16:9), else 0 (also for unreadable files).
int isMpeg16by9(const char* path);
// Fills the summary from the sequence headers met before the first extension start code (the last
// one counts).  0: none found; 1: a sequence header found; 2: an extension start code met.
int parseSequenceHeader(const uint8_t* bytes, int count, SequenceHeaderInfo& summary);
int readSequenceHeader(const char* path, SequenceHeaderInfo& summary);
// The chroma format of the first sequence extension: 1 4:2:0, 2 4:2:2, 3 4:4:4; 0 when there is none
// (MPEG-1 is 4:2:0), or a probe error.
int chromaFormat(const uint8_t* bytes, int count);
int readChromaFormat(const char* path);

} // namespace mpdx
