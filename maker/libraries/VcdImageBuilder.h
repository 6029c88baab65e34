// Builds a VCD 2.0 or SVCD image as a cue/bin pair with vcdxbuild: the menu still is a segment,
// each track a sequence, and a selection list leads from the menu to each track and back.
#pragma once

#include "maker/libraries/ProcessRunner.h"

#include <cstdint>
#include <string>
#include <vector>

namespace maker {

// Log kinds handed to the log callback: 1 information, 2 warning, 3 error, 4 the build was abandoned.
typedef int (*VcdLogCallback)(int kind, const char* text);
typedef int (*VcdProgressCallback)(int done, int total);

class VcdImageBuilder {
public:
    explicit VcdImageBuilder(iProcessRunner& runner = SystemRunner()) : runner(runner) {}

    void SetCDSize(int size) { cdSize = size; }
    void SetMenuFile(const std::string& file) { menuFile = file; }
    void AddTrack(const std::string& file) { tracks.push_back(file); }
    void SetType(int type) { svcd = type == 2; }
    void SetCueFile(const std::string& file) { cueFile = file; }
    void SetBinFile(const std::string& file) { binFile = file; }
    void SetLog(VcdLogCallback callback) { log = callback; }

    // 0 when the image was made and is complete; -1 otherwise (reported through the log first).
    int Create(VcdProgressCallback progress);

    // The control file vcdxbuild reads.
    std::string ControlFile() const;
    // Sectors of 2352 bytes a disc of the CD size holds: 0 74 minutes, 1 80, 2 90.
    static uint64_t CapacitySectors(int cdSize);

private:
    void Report(int kind, const std::string& text);
    bool HandleLine(const std::string& line, VcdProgressCallback progress);
    // Asks the progress callback whether to go on (it answers non-zero to stop); a stop is reported.
    bool GoOn(VcdProgressCallback progress);

    iProcessRunner& runner;
    int cdSize = 0;
    bool svcd = false;
    std::string menuFile, cueFile, binFile;
    std::vector<std::string> tracks;
    VcdLogCallback log = nullptr;
    bool failed = false;
    int shownDone = 0; // the thousandths of the image the progress last showed
};

} // namespace maker
