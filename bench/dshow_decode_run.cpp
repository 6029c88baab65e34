// One decode of a file through the filter graph as a whole process, for timing beside
// `ffmpeg -i FILE -f null -`:   bench_dshow_decode_run FILE [SCRATCH-FOLDER]
// Exits 0 when the graph played the file to its end.
#include "DshowDecodeGraph.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE [SCRATCH-FOLDER]\n", argv[0]);
        return 2;
    }
    dshowbench::SetUpLayer(argc > 2 ? argv[2] : "/tmp/tlx_dshow_bench");
    if (!dshowbench::DecodeThroughGraph(argv[1])) {
        std::fprintf(stderr, "the graph did not play %s to its end\n", argv[1]);
        return 1;
    }
    return 0;
}
