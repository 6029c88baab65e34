// tlxCompressProfile: the engine that runs one conversion job at a time on a profile's settings. It
// builds the job's graph (source, compression and writer sections) or starts the copy of a DVD
// title, measures the running job, multiplexes its elementary streams for the medium and reports
// the produced files to one listener. The graph itself is reached through iConversionGraph.
// The profile holds the settings and the batch's discs; what a job owns lives in the job's
// ConversionRun, made when the job begins, so a profile made from these settings carries no job.
// Everything runs on the user-interface thread except OnGrabberSample.
#pragma once

#include "convert/CompressSettings.h"
#include "convert/ConversionGraph.h"
#include "convert/ConversionRun.h"
#include "convert/ConversionServices.h"
#include "convert/ConvertJob.h"
#include "convert/StreamCopyInfo.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace DirectShow {
class xBaseFilter;
}
struct IBaseFilter;
struct IGraphBuilder;

class tlxCompressProfile : public CompressSettings {
public:
    enum State : int32_t {
        StateIdle = ConversionRun::StateIdle,
        StateEncoding = ConversionRun::StateEncoding,
        StateMuxing = ConversionRun::StateMuxing
    };
    using Notify = tlxCompressNotify; // the listener of one job

    // Its jobs run with the program's services (multiplex window, compressors, graphs).
    explicit tlxCompressProfile(const ConversionServices& services);
    ~tlxCompressProfile() override;
    tlxCompressProfile(const tlxCompressProfile&) = delete;
    tlxCompressProfile& operator=(const tlxCompressProfile&) = delete;

    // ---- building the graph ----
    // Decides, from the source's types, which streams are copied (or requantised) instead of
    // encoded, and names the job's elementary streams after its destination. True (the DVD-title
    // case that answers false joins with the DVD source records).
    bool CheckStreamCopy(StreamCopyInfo& info) const;

    // ---- the running job ----
    int32_t GetState() const { return m_run ? m_run->state : StateIdle; }
    const char* GetStateName() const;
    // The state's name and the progress of the running job.
    void GetState(CString& name, double& progress);
    // The share of the job done, 0..1 (0 while the total is unknown).
    double GetProgress();
    void SetTotal(int64_t total);
    // A sample at the grabber (streaming thread): `hasTime` with the sample's start time in
    // 100-ns units, and its length in bytes.
    void OnGrabberSample(bool hasTime, int64_t startTime, long length);
    int64_t GetPosition();
    int64_t GetByteCount();
    // A new graph is about to run: the next sample is its first.
    void ExpectFirstSample();

    // Ends the running job: asks this profile's worker to stop, waits at most 5 s for it, stops
    // and releases the graph. True.
    bool Stop();
    // The graph's events: the position tick, completion and abort (see the .cpp).
    void OnGraphEvent(long code, long param1, long param2);
    // Multiplexes the job's elementary streams into program-stream files sized for the medium
    // and lists them with their discs in the results: 0, -1 no video stream, or the
    // multiplexer's failure. 0 without doing anything for other than VCD, SVCD and DVD.
    int32_t MuxStreams();
    // Starts the multiplex on the elementary streams while the graph writes them, when what it
    // makes of them cannot differ from the multiplex after them (the job's output is a program
    // stream made of encoded streams). MuxStreams then takes its result, or multiplexes anew.
    void StartMuxWhileEncoding();
    // The multiplex of the job's streams as it runs now, for an output of about `estimate` bytes.
    mpdx::MuxWhileWriting::Job MuxJob(bool withAudio, int64_t estimate);
    // The multiplexer's data rate in bytes per second: the format's own, or for VCD and SVCD at a
    // bit rate other than the default the streams' rates with 10 % overhead.
    unsigned MuxDataRate() const;

    // Starts a job: true when it runs, false when it did not start (the reason is logged; the
    // profile is idle and its graph released). A target this version cannot write, a graph that
    // cannot be made or built, a missing source file and a graph that does not run all refuse.
    bool Convert(ConvertJob& job);
    // Builds the job's graph sections: 0, a positive code already reported, or a negative one
    // (reported by Convert). Without a graph manager nothing can be built (-1).
    virtual int BuildGraph(ConvertJob& job);
    // The MPEG compression section behind the source pins (either may be null): the video
    // encoder, the requantiser or a copy; the audio encoder or a copy; two elementary-stream
    // writers. 0 built, 1 the user kept existing files, 2..11 the connection that failed, 99 an
    // encoder missing or refusing its configuration. The two last arguments are for the output
    // profiles of other targets.
    virtual int BuildCompressSection(const xFilePath& destination, IPin* video, IPin* audio, int32_t sectionArg1,
                                     int32_t sectionArg2);
    // Hands the target's parameter record to the MPEG video encoder; false when it is not the
    // maker's encoder or does not take the record.
    bool ConfigureEncoder(IBaseFilter* encoder);
    // Creates the filter and adds it to this profile's graph under the name.
    bool AddFilterByClass(DirectShow::xBaseFilter& filter, const GUID& clsid, const char* name);
    // Whether a job of the DVD title copies it (the quick copy or the shrinking mode to DVD): the
    // copied program stream, with every sound track, is then the whole result.
    bool CopiesDvdTitle(const CDVDSource& source) const;
    // Starts the quick copy (or the shrinking mode) of the DVD title of the job: true when its
    // worker runs.
    bool StartDVDCopy(const ConvertJob& job);
    // The first step of a job: makes the job's run (its flags, listener and destination), starts a
    // new batch when asked. A caller's graph stays the caller's.
    void BeginJob(const ConvertJob& job);

    // The sample-grabber callback of the running job, which feeds OnGrabberSample; null without a job.
    ISampleGrabberCB* GrabberCallback();

    // The running job's events for its worker: the stop request, and the worker's "done"; null
    // without a job.
    HANDLE StopRequestEvent() const { return m_run ? static_cast<HANDLE>(m_run->stopRequest) : nullptr; }
    HANDLE WorkerDoneEvent() const { return m_run ? static_cast<HANDLE>(m_run->workerDone) : nullptr; }

    // The job begun last (running or ended), null before the first. A copy of the settings has none.
    ConversionRun* Run() { return m_run.get(); }
    const ConversionRun* Run() const { return m_run.get(); }
    // The discs of the current batch.
    ConversionBatch& Batch() { return m_batch; }
    const ConversionBatch& Batch() const { return m_batch; }
    // The running job reports to nobody from now on.
    void DetachListener();

    // What its jobs run with.
    const ConversionServices& Services() const { return m_services; }
    // The picture of the current disc's titles while it holds some and has room for more; free
    // otherwise.
    DiscPicture CurrentDiscPicture() const;
    // The shape of the running job's source, as its video section fits it.
    const SourcePicture& SourceShape() const;
    IGraphBuilder* Builder() const; // the job's graph manager, null without one

private:
    const ConversionServices m_services;
    ConversionBatch m_batch;
    std::unique_ptr<ConversionRun> m_run;
    // Runs ended by a later job, kept while a listener's call is still under way on them.
    std::vector<std::unique_ptr<ConversionRun>> m_ended;
    std::vector<const ConversionRun*> m_notifying; // the runs whose listener is being called
    class CopyHook;
    int BuildSourceSection(ConvertJob& job, IPin*& video, IPin*& audio);
    int BuildAudioSection(IGraphBuilder* graph, IPin* audio);
    // The source video's width (0: unknown); `converter` when it needs a colour converter before the
    // encoder, `passThrough` when it goes through the null transform first.
    int32_t ReadVideoSource(IPin* video, bool& converter, bool& passThrough);
    // Whether the stream copy leaves the video as it is, and what picture the output will have.
    void PlanStreamCopy(const xFilePath& destination, IPin* video, IPin* audio, int32_t sourceWidth);
    // The encoder (or requantiser) and the video stream's writer, connected from the source pin.
    int BuildVideoSection(IGraphBuilder* graph, IPin* video, bool converter, bool passThrough);
    // Tells the job's listener it is complete with its results (the listener may begin the next job).
    void NotifyComplete();
    // Deletes the VOB list file the job's source section wrote, once its graph no longer reads it.
    void RemoveListFile();
    // The running job's picture is 16:9: its disc's, else its source's.
    bool WidePicture() const;

    void EndGraph();
    // Removes the temporary elementary streams and output file of a job that failed or stopped.
    void AbandonStreams();
    // Puts the elementary streams in place as the job's output; false (logged) when they cannot be.
    bool KeepStreams();
    // Makes the temporary file the AVI or Windows Media file is written to; false (logged, with the
    // cause) when the destination's folder takes none.
    bool BeginFileOutput(const xFilePath& destination);
    // Puts the finished AVI or Windows Media file in place; false (logged) when it cannot be.
    bool KeepFileOutput();
    // False (logged, naming the source) when the job's source gave no picture. A source whose
    // streams ended well before its stated length (cut short, or unreadable part-way) is converted
    // up to there, and the log says where it ended.
    bool SourceHeldPictures();
    bool CheckVideoCopy(StreamCopyInfo& info) const;
    bool CheckAudioCopy(StreamCopyInfo& info) const;
};
