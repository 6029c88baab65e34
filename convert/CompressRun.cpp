// Running a job: its run, the graph's events, Stop and the completion.
#include "convert/ConversionGraph.h"
#include "resources/resource.h"
#include "convert/ConvertLog.h"
#include "convert/DvdQuickCopy.h"
#include "convert/tlxCompressProfile.h"

#include "foundation/DebugTrace.h"
#include "foundation/FileHelpers.h"
#include "platform/win32/FileApi.h"
#include "platform/win32/SyncApi.h"
#include "platform/win32/UserPaths.h"

#include <algorithm>

namespace {
// "%s could not be converted: the conversion stopped with error 0x%08X": the source's path and
// the graph's error (the system's text for it follows where there is one).
constexpr UINT kGraphAbortText = 5128;
} // namespace

void tlxCompressProfile::BeginJob(const ConvertJob& job) {
    // A run before stays while a listener's call on it is under way (the listener may begin this
    // job from its completion).
    std::erase_if(m_ended, [&](const std::unique_ptr<ConversionRun>& ended) {
        return std::find(m_notifying.begin(), m_notifying.end(), ended.get()) == m_notifying.end();
    });
    if (m_run)
        m_ended.push_back(std::move(m_run));
    m_run = std::make_unique<ConversionRun>(job, m_batch);
}

void tlxCompressProfile::SetTotal(int64_t total) {
    if (m_run)
        m_run->SetTotal(total);
}

void tlxCompressProfile::ExpectFirstSample() {
    if (m_run)
        m_run->ExpectFirstSample();
}

void tlxCompressProfile::OnGrabberSample(bool hasTime, int64_t startTime, long length) {
    if (m_run)
        m_run->OnGrabberSample(hasTime, startTime, length);
}

int64_t tlxCompressProfile::GetPosition() {
    return m_run ? m_run->GetPosition() : 0;
}

int64_t tlxCompressProfile::GetByteCount() {
    return m_run ? m_run->GetByteCount() : 0;
}

double tlxCompressProfile::GetProgress() {
    return m_run ? m_run->GetProgress() : 0;
}

ISampleGrabberCB* tlxCompressProfile::GrabberCallback() {
    return m_run ? m_run->GrabberCallback() : nullptr;
}

void tlxCompressProfile::DetachListener() {
    if (m_run)
        m_run->listener = nullptr;
}

const char* tlxCompressProfile::GetStateName() const {
    switch (GetState()) {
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
    if (!m_run)
        return;
    if (m_run->graph) {
        m_run->graph->Stop();
        m_run->graph->Release();
        m_run->graph = nullptr;
        if (m_services.backgroundDrawing)
            m_services.backgroundDrawing(true);
    }
    RemoveListFile();
}

void tlxCompressProfile::RemoveListFile() {
    if (!m_run)
        return;
    if (!m_run->listFile.IsEmpty())
        DeleteFile(m_run->listFile);
    m_run->listFile.Empty();
}

bool tlxCompressProfile::Stop() {
    // The multiplexer runs inside the completion and ends on its own; the caller's Cancel is
    // disabled meanwhile, and a stop then would report a job that still completes.
    if (!m_run)
        return true; // no job: idle
    if (m_run->state == StateMuxing)
        return false;
    SetEvent(m_run->stopRequest);
    if (m_run->dvdCopy)
        m_run->dvdCopy->Stop();
    if (WaitForSingleObject(m_run->workerDone, 5000) != WAIT_OBJECT_0)
        DbgTrace(1, "Stop: the worker did not end within 5 s");
    EndGraph();
    AbandonStreams();
    m_run->state = StateIdle;
    return true;
}

void tlxCompressProfile::AbandonStreams() {
    if (!m_run)
        return;
    m_run->muxWhileEncoding.reset(); // its helper reads the streams
    m_run->videoStream.Abandon();
    m_run->audioStream.Abandon();
    m_run->fileOutput.Abandon();
}

bool tlxCompressProfile::BeginFileOutput(const xFilePath& destination) {
    DWORD error = ERROR_SUCCESS;
    if (m_run->fileOutput.Begin(destination.GetPath(), error))
        return true;
    LogOutputUnwritable(UserPathFromSystem(destination.GetPath()).c_str(), error);
    return false;
}

bool tlxCompressProfile::KeepFileOutput() {
    DWORD error = ERROR_SUCCESS;
    if (m_run->fileOutput.Temporary().IsEmpty())
        return true;
    const CString written = m_run->fileOutput.Destination();
    if (m_run->fileOutput.Commit(error)) {
        // The file the writer made (AVI, Windows Media) is the job's one result, as a multiplexed
        // program stream is an MPEG job's.
        ConvertResult result;
        result.file = xFilePath(written);
        result.disc = m_batch.discNumber;
        m_run->results.files.Add(result);
        return true;
    }
    LogOutputUnwritable(UserPathFromSystem(static_cast<LPCSTR>(m_run->fileOutput.Destination())).c_str(), error);
    return false;
}

bool tlxCompressProfile::KeepStreams() {
    for (PendingOutput* stream : {&m_run->videoStream, &m_run->audioStream}) {
        DWORD error = ERROR_SUCCESS;
        if (!stream->Temporary().IsEmpty() && !stream->Commit(error)) {
            const CString what = ResourceText(IDS_STREAM_FILE_CANNOT_WRITTEN, "The stream file cannot be written: %s",
                                              UserPathFromSystem(static_cast<LPCSTR>(stream->Destination())).c_str());
            ConvertLog.Error("%s", static_cast<LPCSTR>(WithSystemError(what, error)));
            AbandonStreams();
            return false;
        }
    }
    return true;
}

bool tlxCompressProfile::SourceHeldPictures() {
    int64_t position = 0, total = 0;
    bool noPicture = m_run->NoPictureSeen(position, total);
    // An encoder given no picture it could decode writes no bytes either.
    if (m_run->picturesExpected && !m_run->videoStream.Temporary().IsEmpty())
        noPicture = noPicture || FileSize64(m_run->videoStream.Temporary(), nullptr) == 0;
    if (noPicture) {
        ConvertLog.ErrorText(IDS_HOLDS_NO_PICTURE_THAT_CAN,
                             "%s holds no picture that can be read: it ends before its first picture, it is cut "
                             "short or damaged.",
                             static_cast<LPCSTR>(m_run->sourceName));
        return false;
    }
    if (!m_run->lengthKnown || total <= 0)
        return true;
    // The last picture starts a frame before the end; containers round their lengths, and a sound
    // track may run a little longer than the pictures.
    const int64_t slack = std::max<int64_t>(20000000, total / 50);
    if (position + slack < total) {
        // A file broken off (a download or a copy that stopped) is converted as far as it goes; the
        // user learns how far before the output counts as made.
        m_run->results.warning =
            ResourceText(IDS_SOURCE_ENDED_EARLY,
                         "%s ended after %.1f s of %.1f s: it is cut short or could not be read to its "
                         "end. The part up to there is converted.",
                         static_cast<LPCSTR>(m_run->sourceName), static_cast<double>(position) / 1e7,
                         static_cast<double>(total) / 1e7);
        ConvertLog.Warning("%s", static_cast<LPCSTR>(m_run->results.warning));
    }
    return true;
}

void tlxCompressProfile::OnGraphEvent(long code, long param1, long param2) {
    if (!m_run)
        return; // no job
    if (code == kGraphPositionTick) {
        if (m_run->listener && m_run->state == StateEncoding)
            m_run->listener->OnProgress();
        return;
    }
    if (code != kGraphComplete && code != kGraphErrorAbort)
        return;
    // A completion that arrives after Stop (or twice) belongs to no running job.
    if (m_run->state != StateEncoding)
        return;
    const bool aborted = code == kGraphErrorAbort;
    EndGraph();
    ConvertLog.Info("Filtergraph conversion complete.");
    m_run->results.files.RemoveAll();
    m_run->results.failed = false;
    m_run->results.warning.Empty();
    const bool dvdCopy = param1 == kDvdCopyDone1 && param2 == kDvdCopyDone2;
    if (aborted && IsWriteFailure(static_cast<DWORD>(param1))) {
        // The destination took no more (a full or read-only disk): it is named, not the source.
        LogFolderUnwritable(m_run->destination.GetPath(), static_cast<DWORD>(param1));
        m_run->results.failed = true;
    } else if (aborted) {
        // The streams of an aborted graph are incomplete: nothing is multiplexed or claimed.
        const CString text =
            ResourceText(kGraphAbortText, "%s could not be converted: the conversion stopped with error 0x%08X",
                         static_cast<LPCSTR>(m_run->sourceName), static_cast<unsigned>(param1));
        ConvertLog.Error("%s", static_cast<LPCSTR>(WithSystemError(text, static_cast<DWORD>(param1))));
        m_run->results.failed = true;
    } else if (!dvdCopy && !SourceHeldPictures()) {
        m_run->results.failed = true;
    } else if (!m_run->noMux && !m_run->streamsOnly && !dvdCopy) {
        m_run->results.failed = MuxStreams() != 0;
    } else if (!dvdCopy) {
        m_run->results.failed = !KeepStreams();
    }
    if (!m_run->results.failed && !dvdCopy)
        m_run->results.failed = !KeepFileOutput();
    if (m_run->results.failed)
        AbandonStreams();
    m_run->state = StateIdle;
    NotifyComplete();
}

void tlxCompressProfile::NotifyComplete() {
    tlxCompressNotify* notify = m_run->listener;
    if (!notify)
        return;
    // The run stays while the listener looks at its results, even when it begins the next job.
    ConversionRun& run = *m_run;
    m_notifying.push_back(&run);
    notify->OnComplete(run.results);
    m_notifying.pop_back();
}
