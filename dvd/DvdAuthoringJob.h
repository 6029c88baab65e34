// The DVD authoring job: one disc's menus and titles with the callbacks through which the engine reports,
// and the engine's entry points. The caller runs multiplexDvd, then, when it returned DvdOk, authorDvd.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mpdx {

// (user, done, total) -> 1 to stop the running stage at its next step.
using DvdProgressFunction = int (*)(void* user, int32_t done, int32_t total);
// Kept in the job and handed on; the engine does not call it.
using DvdAbortFunction = int (*)(void* user, int32_t value);
// (user, level, text): level 0 error, 1 warning, 2 information, 3 debug; a line without line end.
using DvdLogFunction = int (*)(void* user, int32_t level, const char* text);

struct MenuButton {
    // Rectangle in the 720 x 480 highlight area: columns x0 .. x1 - 1, rows y0 .. y1.
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    int32_t left = 0, right = 0, up = 0, down = 0; // neighbour buttons, from 1
    int32_t colour = 0;                            // pixel value painted for the button
    int32_t reserved = 0;
};

struct DvdJobAudio {
    int32_t kind = 0; // 1 MPEG audio, 2 LPCM, 3 AC-3; others are skipped
    std::string file;
    std::string description;
};

struct DvdJobSubpicture {
    std::string file;
    std::string description;
};

struct DvdJobEntry {
    static constexpr int32_t kReadyProgramStream = 3;
    // 3: file is a finished DVD program stream; otherwise an MPEG video elementary stream.
    int32_t kind = 0;
    std::string file;
    std::string name;
    std::vector<DvdJobAudio> audio;
    std::vector<DvdJobSubpicture> subpictures;
    std::string comment;
};

struct DvdAuthoringJob {
    std::string volumeDir; // VIDEO_TS is made inside; authorDvd may replace it by a fresh name
    std::string workDir;   // intermediate VOB files
    std::string imageFile; // empty: no image
    DvdProgressFunction progress = nullptr;
    DvdAbortFunction abortQuery = nullptr;
    DvdLogFunction log = nullptr;
    void* user = nullptr; // handed to every callback
    std::vector<MenuButton> buttons;
    std::vector<DvdJobEntry> menus;
    std::vector<DvdJobEntry> titles;
};

struct DvdMuxResult {
    std::string vmgvob;
    std::vector<std::string> menu;
    std::vector<std::string> title;
};

enum DvdStageResult : int32_t {
    DvdOk = 0,
    DvdMissingInput = 1, // a menu or title file does not exist; nothing was written
    DvdFailed = 2,       // see the error lines of the log
    DvdStopped = 3,      // the progress callback asked to stop
};

// The engine's version, 2003.
int32_t engineVersion();
int32_t multiplexDvd(DvdAuthoringJob& job, DvdMuxResult& result);
int32_t authorDvd(DvdAuthoringJob& job, const DvdMuxResult& result);
// Writes the UDF/ISO image of the job's volume folder into its image file (nothing without one).
int32_t masterImage(DvdAuthoringJob& job);

} // namespace mpdx
