// ConversionRun: what one conversion job owns, made when the job begins and kept until the next one
// of its profile begins: the job's flags and listener, its graph and section pins, its elementary
// streams and output file under their temporary names, the counters the grabber feeds, the quick copy
// of a DVD title, the pictures of its source, its disc and its output, the stream-copy decision and
// the results. ConversionBatch is what lives across the jobs of one batch.
#pragma once

#include "convert/ConversionGraph.h"
#include "convert/ConvertJob.h"
#include "convert/DvdQuickCopy.h"
#include "convert/StreamCopyInfo.h"

#include "foundation/OutputFile.h"
#include "foundation/TracedEvent.h"
#include "mpeg/MplexDriver.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

struct IGraphBuilder;

// The discs of one batch: the disc the next title goes on, the bytes already placed on it, and the
// picture its titles share.
struct ConversionBatch {
    int32_t discNumber = 0;
    int64_t bytesOnDisc = 0;
    DiscPicture discPicture; // set by the title that starts the disc
};

class ConversionRun {
public:
    enum State : int32_t { StateIdle = 0, StateEncoding = 1, StateMuxing = 2 };

    // Takes the job's flags, listener and destination; the batch starts again on disc 0 when the job
    // says so.
    ConversionRun(const ConvertJob& job, ConversionBatch& batch);
    ~ConversionRun();
    ConversionRun(const ConversionRun&) = delete;
    ConversionRun& operator=(const ConversionRun&) = delete;

    // ---- the counters, shared with the streaming thread ----
    void SetTotal(int64_t total);
    // A sample at the grabber: `hasTime` with its start time in 100-ns units, and its length in bytes.
    void OnGrabberSample(bool hasTime, int64_t startTime, long length);
    int64_t GetPosition();
    int64_t GetByteCount();
    // The next sample is the first of a new graph.
    void ExpectFirstSample();
    // The share of the job done, 0..1 (0 while the total is unknown).
    double GetProgress();
    // The copy's position and total, taken over as the job's.
    void TakeCounters(int64_t position, int64_t total);
    // The source gave no picture where pictures were expected; `position` and `total` as read then.
    bool NoPictureSeen(int64_t& position, int64_t& total);

    // The callback a grabber of this job's graph calls; detached when the run ends.
    ISampleGrabberCB* GrabberCallback();

    // ---- the job ----
    int32_t state = StateEncoding;
    ConversionBatch& batch;
    bool noMux = false;       // the elementary streams are kept for a later run of the title
    bool streamsOnly = false; // the elementary streams are the output
    bool deleteTempFiles = true;
    bool overwrite = false;
    HWND questionOwner = nullptr;                                       // the overwrite question stands over it
    std::function<int(HWND owner, const CString& text, UINT type)> ask; // and is asked through it
    int32_t extra = 0;
    tlxCompressNotify* listener = nullptr;
    iConversionGraph* graph = nullptr;
    xFilePath destination;
    xFilePath videoFile; // the elementary streams
    xFilePath audioFile;
    // They are written under temporary names beside them: multiplexed from there, then removed or
    // (when kept, or when they are the job's output) put in place; removed when the job fails.
    PendingOutput videoStream;
    PendingOutput audioStream;
    // The AVI or Windows Media file, written the same way.
    PendingOutput fileOutput;
    ConvertResults results;
    CDVDSource dvdSource;      // the job's DVD title
    StreamCopyInfo streamCopy; // the decision of the compression section
    // The multiplex started on the streams while they are written (none: it runs after them).
    std::unique_ptr<mpdx::MuxWhileWriting> muxWhileEncoding;

    // The stop request to a worker of the job, and the worker's "done" (set while none runs).
    TracedEvent stopRequest{true};
    TracedEvent workerDone{true};
    std::unique_ptr<DvdQuickCopy::Notify> copyHook; // the copy's reports to the profile
    std::unique_ptr<DvdQuickCopy> dvdCopy;
    CString listFile;                      // the VOB list file the source section wrote
    IGraphBuilder* sectionGraph = nullptr; // the graph a compression section is built in
    IPin* sourceVideo = nullptr;           // the source section's pins (its filters hold them)
    IPin* sourceAudio = nullptr;
    SourcePicture sourcePicture;   // the source's pictures
    DiscPicture disc;              // the picture the job is held to (its disc's)
    DiscPicture made;              // the picture the job's video has
    bool lengthKnown = false;      // the total is the stated length of a source file the job reads whole
    bool picturesExpected = false; // the source pictures pass the job's grabber
    CString sourceName;            // the source as the user names it

private:
    class GrabberHook;
    GrabberHook* m_grabberHook = nullptr; // one reference of the run's

    std::mutex m_counterLock; // the counters below
    int64_t m_position = 0;   // 100-ns units since the first sample
    int64_t m_byteCount = 0;
    int64_t m_total = 0;
    bool m_firstSamplePending = true;
    int64_t m_firstTime = 0;
};
