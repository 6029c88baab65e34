// One conversion by the engine as a whole process, for timing beside FFmpeg:
//   bench_convert_run dvd|svcd|vcd[-ntsc] SOURCE OUTPUT
// The profile's defaults for the format (PAL, or NTSC with "-ntsc"); exit status 0 when the output
// was made.
#include "ConvertEngine.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s dvd|svcd|vcd[-ntsc] SOURCE OUTPUT\n", argv[0]);
        return 2;
    }
    tlxCompressProfile profile(benchengine::Services());
    std::string format = argv[1];
    if (format.size() > 5 && format.ends_with("-ntsc")) {
        profile.TVStandard = tlxCompressProfile::TvNtsc;
        format.resize(format.size() - 5);
    }
    if (format == "dvd")
        profile.VideoFormat = tlxCompressProfile::FormatDVD;
    else if (format == "svcd")
        profile.VideoFormat = tlxCompressProfile::FormatSVCD;
    else if (format == "vcd")
        profile.VideoFormat = tlxCompressProfile::FormatVCD;
    else
        return 2;
    // The registry stays from one run to the next, as the program's own does between starts: a
    // run times the conversion, not the first start's registering of every class.
    const std::filesystem::path registry =
        std::filesystem::temp_directory_path() / ("tlx convert run registry " + std::to_string(getuid()));
    benchengine::PrepareEngine(registry);
    const char* error =
        benchengine::Convert(profile, std::filesystem::absolute(argv[2]).string(), std::filesystem::absolute(argv[3]));
    if (error)
        std::fprintf(stderr, "%s\n", error);
    return error ? 1 : 0;
}
