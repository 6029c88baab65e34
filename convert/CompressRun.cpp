// Running a job: its start, the counters the grabber feeds, the graph's events and Stop.
#include "convert/ConversionGraph.h"
#include "convert/ConvertLog.h"
#include "convert/DvdQuickCopy.h"
#include "convert/tlxCompressProfile.h"

#include "foundation/DebugTrace.h"
#include "foundation/FileHelpers.h"
#include "platform/win32/FileApi.h"
#include "platform/win32/SyncApi.h"
#include "platform/win32/UserPaths.h"

namespace {
// "%s could not be converted: the conversion stopped with error 0x%08X": the source's path and
// the graph's error (the system's text for it follows where there is one).
constexpr UINT kGraphAbortText = 5128;
} // namespace

void tlxCompressProfile::BeginJob(const ConvertJob& job) {
    overwrite = job.overwrite;
    questionOwner = job.questionOwner;
    deleteTempFiles = job.deleteTempFiles;
    extra = job.extra;
    listener = job.listener;
    if (job.resetTotals) {
        discNumber = 0;
        bytesOnDisc = 0;
    }
    destination = job.destination;
    {
        std::lock_guard<std::mutex> lock(m_counterLock);
        m_position = 0;
        m_byteCount = 0;
    }
    m_picturesExpected = false; // until the job's graph says what passes its grabber
    ResetEvent(m_stopRequest);
    SetEvent(m_workerDone); // a worker of this profile resets it when it starts
    m_state = StateEncoding;
}

void tlxCompressProfile::SetTotal(int64_t total) {
    std::lock_guard<std::mutex> lock(m_counterLock);
    m_total = total;
}

void tlxCompressProfile::ExpectFirstSample() {
    std::lock_guard<std::mutex> lock(m_counterLock);
    m_firstSamplePending = true;
}

void tlxCompressProfile::OnGrabberSample(bool hasTime, int64_t startTime, long length) {
    std::lock_guard<std::mutex> lock(m_counterLock);
    if (hasTime) {
        if (m_firstSamplePending) {
            m_firstSamplePending = false;
            m_firstTime = startTime;
            m_byteCount = 0;
        }
        // Positions count from the first sample, whatever the stream's own start time.
        const int64_t relative = startTime - m_firstTime;
        if (relative > m_position)
            m_position = relative;
    }
    m_byteCount += length;
}

int64_t tlxCompressProfile::GetPosition() {
    std::lock_guard<std::mutex> lock(m_counterLock);
    return m_position;
}

int64_t tlxCompressProfile::GetByteCount() {
    std::lock_guard<std::mutex> lock(m_counterLock);
    return m_byteCount;
}

tlxCompressProfile::Counters tlxCompressProfile::ReadCounters() {
    std::lock_guard<std::mutex> lock(m_counterLock);
    return {m_position, m_total};
}

double tlxCompressProfile::GetProgress() {
    const auto [position, total] = ReadCounters();
    if (total < 1)
        return 0;
    DbgTrace(2, "Progress %f / %f   -  %lld / %lld", static_cast<double>(position), static_cast<double>(total),
             static_cast<long long>(total), static_cast<long long>(position));
    const double share = static_cast<double>(position) / static_cast<double>(total);
    return share < 0 ? 0 : share > 1 ? 1 : share;
}

const char* tlxCompressProfile::GetStateName() const {
    switch (m_state) {
    case StateEncoding:
        return "ENCODING";
    case StateMuxing:
        return "MUXING";
    default:
        return "IDLE";
    }
}

void tlxCompressProfile::GetState(CString& name, double& progress) {
    name = GetStateName();
    progress = GetProgress();
}

void tlxCompressProfile::EndGraph() {
    if (graph) {
        graph->Stop();
        graph->Release();
        graph = nullptr;
        if (m_services.backgroundDrawing)
            m_services.backgroundDrawing(true);
    }
    RemoveListFile();
}

void tlxCompressProfile::RemoveListFile() {
    if (!m_listFile.IsEmpty())
        DeleteFile(m_listFile);
    m_listFile.Empty();
}

bool tlxCompressProfile::Stop() {
    // The multiplexer runs inside the completion and ends on its own; the caller's Cancel is
    // disabled meanwhile, and a stop then would report a job that still completes.
    if (m_state == StateMuxing)
        return false;
    SetEvent(m_stopRequest);
    if (m_dvdCopy)
        m_dvdCopy->Stop();
    if (WaitForSingleObject(m_workerDone, 5000) != WAIT_OBJECT_0)
        DbgTrace(1, "Stop: the worker did not end within 5 s");
    EndGraph();
    AbandonStreams();
    m_state = StateIdle;
    return true;
}

void tlxCompressProfile::AbandonStreams() {
    videoStream.Abandon();
    audioStream.Abandon();
    fileOutput.Abandon();
}

bool tlxCompressProfile::BeginFileOutput(const xFilePath& destination) {
    DWORD error = ERROR_SUCCESS;
    if (fileOutput.Begin(destination.GetPath(), error))
        return true;
    LogOutputUnwritable(UserPathFromSystem(destination.GetPath()).c_str(), error);
    return false;
}

bool tlxCompressProfile::KeepFileOutput() {
    DWORD error = ERROR_SUCCESS;
    if (fileOutput.Temporary().IsEmpty())
        return true;
    const CString written = fileOutput.Destination();
    if (fileOutput.Commit(error)) {
        // The file the writer made (AVI, Windows Media) is the job's one result, as a multiplexed
        // program stream is an MPEG job's.
        ConvertResult result;
        result.file = xFilePath(written);
        result.disc = discNumber;
        results.files.Add(result);
        return true;
    }
    LogOutputUnwritable(UserPathFromSystem(static_cast<LPCSTR>(fileOutput.Destination())).c_str(), error);
    return false;
}

bool tlxCompressProfile::KeepStreams() {
    for (PendingOutput* stream : {&videoStream, &audioStream}) {
        DWORD error = ERROR_SUCCESS;
        if (!stream->Temporary().IsEmpty() && !stream->Commit(error)) {
            const CString what = ResourceText(5132, "The stream file cannot be written: %s",
                                              UserPathFromSystem(static_cast<LPCSTR>(stream->Destination())).c_str());
            ConvertLog.Error("%s", static_cast<LPCSTR>(WithSystemError(what, error)));
            AbandonStreams();
            return false;
        }
    }
    return true;
}

bool tlxCompressProfile::SourceHeldPictures() {
    bool noPicture = false;
    int64_t position = 0, total = 0;
    {
        std::lock_guard<std::mutex> lock(m_counterLock);
        noPicture = m_picturesExpected && m_firstSamplePending;
        position = m_position;
        total = m_total;
    }
    // An encoder given no picture it could decode writes no bytes either.
    if (m_picturesExpected && !videoStream.Temporary().IsEmpty())
        noPicture = noPicture || FileSize64(videoStream.Temporary(), nullptr) == 0;
    if (noPicture) {
        ConvertLog.ErrorText(5129,
                             "%s holds no picture that can be read: it ends before its first picture, it is cut "
                             "short or damaged.",
                             static_cast<LPCSTR>(m_sourceName));
        return false;
    }
    if (!m_lengthKnown || total <= 0)
        return true;
    // The last picture starts a frame before the end; containers round their lengths, and a sound
    // track may run a little longer than the pictures.
    const int64_t slack = std::max<int64_t>(20000000, total / 50);
    if (position + slack < total) {
        // A file broken off (a download or a copy that stopped) is converted as far as it goes; the
        // user learns how far before the output counts as made.
        results.warning = ResourceText(5130,
                                       "%s ended after %.1f s of %.1f s: it is cut short or could not be read to its "
                                       "end. The part up to there is converted.",
                                       static_cast<LPCSTR>(m_sourceName), static_cast<double>(position) / 1e7,
                                       static_cast<double>(total) / 1e7);
        ConvertLog.Warning("%s", static_cast<LPCSTR>(results.warning));
    }
    return true;
}

void tlxCompressProfile::OnGraphEvent(long code, long param1, long param2) {
    if (code == kGraphPositionTick) {
        if (listener && m_state == StateEncoding)
            listener->OnProgress();
        return;
    }
    if (code != kGraphComplete && code != kGraphErrorAbort)
        return;
    // A completion that arrives after Stop (or twice) belongs to no running job.
    if (m_state != StateEncoding)
        return;
    const bool aborted = code == kGraphErrorAbort;
    EndGraph();
    ConvertLog.Info("Filtergraph conversion complete.");
    results.files.RemoveAll();
    results.failed = false;
    results.warning.Empty();
    const bool dvdCopy = param1 == kDvdCopyDone1 && param2 == kDvdCopyDone2;
    if (aborted && IsWriteFailure(static_cast<DWORD>(param1))) {
        // The destination took no more (a full or read-only disk): it is named, not the source.
        LogFolderUnwritable(destination.GetPath(), static_cast<DWORD>(param1));
        results.failed = true;
    } else if (aborted) {
        // The streams of an aborted graph are incomplete: nothing is multiplexed or claimed.
        const CString text =
            ResourceText(kGraphAbortText, "%s could not be converted: the conversion stopped with error 0x%08X",
                         static_cast<LPCSTR>(m_sourceName), static_cast<unsigned>(param1));
        ConvertLog.Error("%s", static_cast<LPCSTR>(WithSystemError(text, static_cast<DWORD>(param1))));
        results.failed = true;
    } else if (!dvdCopy && !SourceHeldPictures()) {
        results.failed = true;
    } else if (!noMux && !streamsOnly && !dvdCopy) {
        results.failed = MuxStreams() != 0;
    } else if (!dvdCopy) {
        results.failed = !KeepStreams();
    }
    if (!results.failed && !dvdCopy)
        results.failed = !KeepFileOutput();
    if (results.failed)
        AbandonStreams();
    m_state = StateIdle;
    if (tlxCompressNotify* notify = listener)
        notify->OnComplete(results);
}
