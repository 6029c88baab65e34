// The records that cross the conversion engine's boundary: a conversion request, one produced
// file, and the listener of a job.
#pragma once

#include "dvd/DVDSource.h"

#include "foundation/xArray.h"
#include "foundation/xFilePath.h"

#include <cstdint>
#include <functional>

class iConversionGraph;
struct IPin;
struct ISampleGrabberCB;

// One produced file and the disc (counted from 0 within a batch) it belongs to.
struct ConvertResult {
    xFilePath file;
    int32_t disc = 0;
};

// The results of one job: the files in order, whether the job failed, and what the user must be told
// before the files count as made (a source that ended early: how much of it was converted).
struct ConvertResults {
    xArray<ConvertResult, const ConvertResult&> files;
    bool failed = false;
    CString warning;
};

// The listener of one job: progress on every position tick, then the completion.
class tlxCompressNotify {
public:
    virtual ~tlxCompressNotify() = default;
    virtual void OnProgress() = 0;
    virtual void OnComplete(const ConvertResults& results) = 0;
};

// The picture every title of one disc shares (its title set's header declares one): the first
// title's, which every later title is fitted into.
struct DiscPicture {
    int32_t wide = -1; // 1 16:9, 0 4:3, -1 free: the source decides
    int32_t width = 0; // DVD picture width, 704 or 720; 0 free
    bool Fixed() const { return wide >= 0; }
};

// The shape of a source's pictures: the display aspect of the upright picture (0 : 0 unknown)
// and the clockwise turn that makes the stored pictures upright.
struct SourcePicture {
    int32_t aspectX = 0, aspectY = 0;
    int32_t rotation = 0;
    bool Known() const { return aspectX > 0 && aspectY > 0; }
    // Closer to 16:9 than to 4:3.
    bool Wide() const { return Known() && double(aspectX) / aspectY > 1.5396; }
};

// One conversion request: a source file, a DVD title, or the pins of a caller's own graph.
struct ConvertJob {
    bool resetTotals = false; // first job of a batch: start again on disc 0
    tlxCompressNotify* listener = nullptr;
    iConversionGraph* graph = nullptr;
    IPin* videoPin = nullptr; // with a caller's graph: its source pins (borrowed); the audio pin may be null
    IPin* audioPin = nullptr;
    // Measures the job at a sample grabber in front of the video encoder (the profile's own).
    ISampleGrabberCB* grabberCallback = nullptr;
    CDVDSource dvdSource; // the DVD title when its isDVDSource is set
    xFilePath source;
    xFilePath altSource;   // a separate audio file: the sound of the conversion (the input when `source` is empty)
    xFilePath destination; // for MPEG targets the pattern of the multiplexed files
    // The options' temporary folder: a DVD title's VOB list is written there (empty: the system's).
    CString tempFolder;
    int32_t sectionArg1 = 2;
    int32_t sectionArg2 = 0;
    int32_t extra = 0;        // the extra audio run of a DVD title; no overwrite question
    bool noMux = false;       // the elementary streams are kept unmultiplexed for the title's extra run
    bool streamsOnly = false; // the elementary streams are the output (the user's choice): nothing is multiplexed
    bool deleteTempFiles = true;
    bool overwrite = true;
    // The window the overwrite question stands over (the page or dialog that started the job); null:
    // the window active when it is asked.
    HWND questionOwner = nullptr;
    // How the question is asked: the starting module's own box; none: the system's message box.
    std::function<int(HWND owner, const CString& text, UINT type)> ask;
    // A title joining a disc that already holds titles is converted into their picture.
    DiscPicture disc;
};
