// The records that cross the conversion engine's boundary: a conversion request, one produced
// file, and the listener of a job.
#pragma once

#include "convert/DVDSource.h"

#include "foundation/xArray.h"
#include "foundation/xFilePath.h"

#include <cstdint>

class iConversionGraph;
struct IPin;
struct ISampleGrabberCB;

// One produced file and the disc (counted from 0 within a batch) it belongs to.
struct ConvertResult {
    xFilePath file;
    int32_t disc = 0;
};

// The results of one job: the files in order, and whether the job failed.
struct ConvertResults {
    xArray<ConvertResult, const ConvertResult&> files;
    bool failed = false;
};

// The listener of one job: progress on every position tick, then the completion.
class tlxCompressNotify {
public:
    virtual ~tlxCompressNotify() = default;
    virtual void OnProgress() = 0;
    virtual void OnComplete(const ConvertResults& results) = 0;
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
    int32_t sectionArg1 = 2;
    int32_t sectionArg2 = 0;
    int32_t extra = 0; // the extra audio run of a DVD title; no overwrite question
    bool deleteTempFiles = true;
    bool overwrite = true;
};
