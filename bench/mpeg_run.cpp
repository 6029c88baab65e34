// One run of an MPEG engine as a whole process, for timing beside other tools:
//   bench_mpeg_run demux INPUT VIDEO AUDIO     video (0xE0) and AC-3 (0xBD/0x80) in one call
//   bench_mpeg_run demux2 INPUT VIDEO AUDIO    the two-stream export (video 0xE0, audio 0xC0)
//   bench_mpeg_run mux OUTPUT VIDEO AC3        the DVD muxer on two elementary streams
//   bench_mpeg_run mplex OUTPUT VIDEO AUDIO    the mplex helper's DVD format (8) through its driver
//   bench_mpeg_run master VOLUME IMAGE         a UDF/ISO image of VOLUME/VIDEO_TS
// The demultiplexer's report goes to standard output; the muxer's errors and warnings to standard error.
#include "dvd/MasterImage.h"
#include "mpeg/MplexDriver.h"
#include "mpeg/MuxContext.h"
#include "mpeg/mpegdemux.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

using namespace mpdx;

int logLine(int level, const char* text) {
    if (level <= LogLevelWarning)
        std::fprintf(stderr, "%s\n", text);
    return 0;
}

int mux(const char* output, const char* video, const char* audio) {
    MuxInput input;
    input.output = output;
    StreamDescription v, a;
    v.kind = StreamKindVideo;
    v.file = video;
    a.kind = StreamKindAc3;
    a.file = audio;
    input.streams = {v, a};
    MuxContext context;
    context.log.callback = logLine;
    context.log.maxLevel = LogLevelInfo; // as the program does while no one traces debug lines
    context.openStreams(input);
    return context.multiplex() > 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "demux") == 0) {
        DemuxTrack tracks[2] = {{4, 0xE0, -1, argv[3], &tracks[1]}, {5, 0xBD, 0x80, argv[4], nullptr}};
        return mpegdemuxtracks(argv[2], tracks, nullptr);
    }
    if (argc == 5 && std::strcmp(argv[1], "demux2") == 0)
        return mpegdemux2(argv[2], argv[3], argv[4], 0);
    if (argc == 5 && std::strcmp(argv[1], "mux") == 0)
        return mux(argv[2], argv[3], argv[4]);
    if (argc == 5 && std::strcmp(argv[1], "mplex") == 0) {
        return mpdx::Multiplexer(TLX_MPLEX_HELPER).muxFiles(argv[2], argv[3], argv[4], 8, 0, 0, 0, nullptr) == 0 ? 0
                                                                                                                 : 1;
    }
    if (argc == 4 && std::strcmp(argv[1], "master") == 0)
        return mpdx::masterImage(argv[2], argv[3], nullptr, nullptr) == 0 ? 0 : 1;
    std::fprintf(stderr,
                 "usage: %s demux|demux2 INPUT VIDEO AUDIO | mux|mplex OUTPUT VIDEO AUDIO | master VOLUME IMAGE\n",
                 argv[0]);
    return 2;
}
