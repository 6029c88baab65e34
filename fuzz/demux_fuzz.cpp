// The demultiplexer's exported functions on any program stream: video, MPEG audio, an AC-3 and an
// LPCM substream of private stream 1 and a padding stream, each into its own file.
#include "FuzzSupport.h"

#include "mpeg/mpegdemux.h"

#include <cstdio>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input = fuzz::writeInput("input.vob", data, size);
    const std::string folder = fuzz::scratch() + "/";
    const std::string names[] = {folder + "v.m2v", folder + "a.mp2", folder + "b.ac3", folder + "c.pcm"};
    DemuxTrack tracks[4] = {{4, 0xE0, -1, names[0].c_str(), &tracks[1]},
                            {4, 0xC0, -1, names[1].c_str(), &tracks[2]},
                            {5, 0xBD, 0x80, names[2].c_str(), &tracks[3]},
                            {5, 0xBD, 0xA0, names[3].c_str(), nullptr}};
    // The report goes to standard output; the fuzzer's own output stays readable without it.
    static FILE* quiet = std::freopen("/dev/null", "w", stdout);
    (void)quiet;
    mpegdemuxtracks(input.c_str(), tracks, nullptr);
    mpegdemux1(4, input.c_str(), "0xBE", names[0].c_str(), nullptr, nullptr);
    return 0;
}
