// The DVD muxer's inputs: a video elementary stream and a second stream of a kind chosen by the
// first byte (MPEG audio, LPCM, AC-3, subpictures), or a whole program stream, taken from memory.
// Input: kind byte, 2-byte length of the video part, the video part, then the other stream.
#include "FuzzSupport.h"

#include "mpeg/MuxContext.h"

using namespace mpdx; // the MPEG and DVD engines' namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3)
        return 0;
    const int kind = StreamKindMpegAudio + data[0] % 5; // 2..6
    size_t videoSize = std::min<size_t>(size - 3, static_cast<size_t>(data[1] << 8 | data[2]));
    const uint8_t* video = data + 3;
    const uint8_t* other = video + videoSize;
    const size_t otherSize = size - 3 - videoSize;

    MuxInput input;
    // Nothing reads the program stream back: the null device takes it without a file made per input.
    static const std::string sink = fuzz::windowsPath("/dev/null");
    input.output = sink;
    StreamDescription first;
    first.kind = kind == StreamKindProgramStream ? kind : StreamKindVideo;
    first.data = kind == StreamKindProgramStream ? data + 3 : video;
    first.size = static_cast<int32_t>(kind == StreamKindProgramStream ? size - 3 : videoSize);
    first.start = 20145;
    input.streams.push_back(first);
    if (kind != StreamKindProgramStream && otherSize > 0) {
        StreamDescription second;
        second.kind = kind;
        second.data = other;
        second.size = static_cast<int32_t>(otherSize);
        second.start = 20145;
        input.streams.push_back(second);
    }
    if (first.size < 1)
        return 0;
    MuxContext context;
    context.openStreams(input);
    context.multiplex();
    return 0;
}
