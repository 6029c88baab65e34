// One run of the DVD program-stream muxer: the inputs of a menu or title turned into one
// program stream of 2048-byte packs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mpeg/InputBuffer.h"
#include "mpeg/LogCallback.h"
#include "mpeg/PacketStream.h"
#include "mpeg/ProgramStreamMuxer.h"

namespace mpdx {

// Kinds of input.
enum StreamKind {
    StreamKindVideo = 1,
    StreamKindMpegAudio = 2,
    StreamKindLpcm = 3,
    StreamKindAc3 = 4,
    StreamKindSubpicture = 5,
    StreamKindProgramStream = 6
};

struct StreamDescription {
    int32_t kind = 0;
    std::string file;           // elementary-stream file, or empty
    const void* data = nullptr; // an input held in memory (not owned), used when size >= 1
    int32_t size = 0;
    int32_t start = 0;      // first time stamp, 90 kHz
    std::string timingFile; // timing side file (file inputs only), or empty
};

struct MuxInput {
    std::vector<StreamDescription> streams; // the video stream first
    std::string output;
};

// (done, total); the result is not used.
typedef int (*MuxProgressFunction)(int done, int total);
typedef int (*MuxAbortFunction)();
// Asked after every pack: true ends the run early.
typedef bool (*MuxStopFunction)();

class MuxContext {
public:
    static constexpr int kInputBufferSize = 1000000;
    static constexpr int kPacksPerWrite = 512; // 1 MiB

    MuxContext() = default;

    // One packet stream per description with memory data or a file name; 0.
    int openStreams(const MuxInput& input);
    // The packet stream of a kind over input (which it owns from then on), appended to the
    // muxer's streams; null for an unknown kind.
    pes::PacketStream* createStream(int kind, InputBuffer* input, int32_t start, const char* timingFileName);
    // Writes the program stream; returns the number of packs written, -1 when the output
    // cannot be created or a pack cannot be written whole, kStopped when stopRequested said so.
    int multiplex();

    MuxProgressFunction progress = nullptr;
    MuxAbortFunction abortQuery = nullptr; // kept for the caller, never asked
    MuxStopFunction stopRequested = nullptr;
    static constexpr int kStopped = -2; // multiplex() ended by stopRequested
    LogCallback log;
    ProgramStreamMuxer muxer;
    int32_t running[5] = {0, 0, 0, 0, 0};
    int64_t estimatedSize = 0;
    std::vector<StreamDescription> descriptions;
    std::string output;
};

} // namespace mpdx
