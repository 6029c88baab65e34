// Multiplexing a job's elementary streams into program-stream files sized for the medium.
#include "convert/ConvertLog.h"
#include "resources/resource.h"
#include "convert/DiscPlan.h"
#include "convert/MuxProgressUi.h"
#include "convert/OutputFormats.h"
#include "convert/tlxCompressProfile.h"

#include "foundation/DebugTrace.h"
#include "foundation/FileHelpers.h"
#include "foundation/Settings.h"
#include "mpeg/MplexDriver.h"
#include "mpeg/MplexLogRouting.h"
#include "platform/win32/DrivePaths.h"
#include "platform/win32/NativePaths.h"
#include "platform/win32/FileApi.h"
#include "platform/win32/UserPaths.h"

#include <cstdio>
#include <string>

namespace {

CString SystemPath(const std::string& native) {
    const std::string windows = WindowsPathFromLinux(native);
    return CString(windows.empty() ? native.c_str() : windows.c_str());
}

uint64_t SizeOf(const xFilePath& path) {
    ULONGLONG size = 0; // stays 0 when the file cannot be read
    FileSize64(path.GetPath(), &size);
    return size;
}

// A video stream copied from a program stream may stop without its sequence end code, and the
// multiplexer leaves a last picture that nothing terminates out: the code is added.
void EndWithSequenceEnd(const std::string& native) {
    FILE* f = std::fopen(native.c_str(), "r+b");
    if (!f)
        return;
    unsigned char tail[4] = {0, 0, 0, 0};
    if (std::fseek(f, -4, SEEK_END) == 0 && std::fread(tail, 1, 4, f) == 4 &&
        !(tail[0] == 0 && tail[1] == 0 && tail[2] == 1 && tail[3] == 0xB7)) {
        static const unsigned char kEnd[4] = {0, 0, 1, 0xB7};
        std::fseek(f, 0, SEEK_END);
        std::fwrite(kEnd, 1, 4, f);
    }
    std::fclose(f);
}

const char* FailureText(int result) {
    switch (result) {
    case mpdx::MuxVideoError:
        return "Video file conversion error";
    case mpdx::MuxAudioError:
        return "Audio file conversion error";
    case mpdx::MuxOutputError:
        return "Could not open output file";
    case mpdx::MuxVideoUnknown:
        return "Incorrect Video File";
    case mpdx::MuxAudioUnknown:
        return "Incorrect Audio File";
    default:
        return "Unspecified Multiplex Error";
    }
}

// The window of the multiplex running now: the multiplexer's progress callback carries no context.
iMuxProgressUi* g_running = nullptr;

int MuxProgress(int done, int total) {
    return g_running ? g_running->Progress(done, total) : 0;
}

// Shows the profile's progress window (when it has one) for the length of one multiplex.
class ProgressWindow {
public:
    explicit ProgressWindow(iMuxProgressUi* window) : m_window(window), m_previous(g_running) {
        if (m_window)
            m_window->Begin();
        g_running = m_window;
    }
    ~ProgressWindow() {
        g_running = m_previous;
        if (m_window)
            m_window->End();
    }
    ProgressWindow(const ProgressWindow&) = delete;
    ProgressWindow& operator=(const ProgressWindow&) = delete;

private:
    iMuxProgressUi* m_window;
    iMuxProgressUi* m_previous;
};

} // namespace

unsigned tlxCompressProfile::MuxDataRate() const {
    const OutputMux& mux = Output().mux;
    const MPEGProfile* mpeg = CurrentMPEGProfile();
    if (mux.rateFromStreams && mpeg && mpeg->bitrate != mpeg->defaultBitrate)
        return static_cast<unsigned>((static_cast<int64_t>(GetBitrate(false)) + GetBitrate(true)) * 1.1 / 8);
    return mux.rate;
}

DiscPicture tlxCompressProfile::CurrentDiscPicture() const {
    return m_batch.bytesOnDisc > 0 && m_batch.bytesOnDisc < mediaSize ? m_batch.discPicture : DiscPicture{};
}

mpdx::MuxWhileWriting::Job tlxCompressProfile::MuxJob(bool withAudio, int64_t estimate) {
    const OutputMux& target = Output().mux;
    avOffset = ReadSettingInt(ProductKey, "AudioVideoOffset", 0);
    mpdx::MuxWhileWriting::Job job;
    job.output = LinuxPathOf(m_run->destination.GetPath());
    job.video = LinuxPathOf(m_run->videoStream.Temporary());
    job.audio = withAudio ? LinuxPathOf(m_run->audioStream.Temporary()) : std::string();
    job.muxFormat = target.format;
    job.dataRate = MuxDataRate();
    job.syncOffsetMs = avOffset;
    if (target.splitsForDiscs)
        job.splitSizes = PlanSplitSizes(estimate, mediaSize, m_batch.bytesOnDisc, target.packetBytes);
    return job;
}

void tlxCompressProfile::StartMuxWhileEncoding() {
    const OutputMux& target = Output().mux;
    // A copied video may get its sequence end code only once complete.
    if (target.format == 0 || !m_run || m_run->noMux || m_run->streamsOnly ||
        m_run->streamCopy.videoMode == StreamCopyInfo::ModeCopy)
        return;
    const xFilePath video(m_run->videoStream.Temporary()), audio(m_run->audioStream.Temporary());
    if (video.IsEmpty() || !video.IsFile())
        return;
    const bool withAudio = !audio.IsEmpty() && audio.IsFile();
    // The streams' size is not known yet: the first file's limit is, and the limits of any further
    // files are checked against the complete streams' plan when the run ends.
    auto early = std::make_unique<mpdx::MuxWhileWriting>(m_services.multiplexer);
    if (early->Start(MuxJob(withAudio, 1)))
        m_run->muxWhileEncoding = std::move(early);
}

int32_t tlxCompressProfile::MuxStreams() {
    const OutputMux& target = Output().mux;
    if (target.format == 0)
        return 0;
    if (!m_run)
        return -1; // no job, no streams
    ConvertLog.Info("MuxStreams");
    // The streams lie under their temporary names until the job is done.
    const xFilePath video(m_run->videoStream.Temporary()), audio(m_run->audioStream.Temporary());
    if (video.IsEmpty() || !video.IsFile()) {
        ConvertLog.ErrorRes(IDS_MUX_FAILURE, "No Video File");
        return -1;
    }
    if (m_run->streamCopy.videoMode == StreamCopyInfo::ModeCopy)
        EndWithSequenceEnd(LinuxPathOf(video.GetPath()));
    // A source broken off before its first sound leaves an empty audio stream: the video goes alone.
    const bool withAudio = !audio.IsEmpty() && audio.IsFile() && SizeOf(audio) > 0;
    if (!withAudio)
        ConvertLog.WarningRes(IDS_MUX_FAILURE, "No Audio File");

    m_run->state = StateMuxing;
    ConvertLog.Info(target.logText);
    const uint64_t inputBytes = SizeOf(video) + (withAudio ? SizeOf(audio) : 0);
    const int64_t estimate = static_cast<int64_t>(static_cast<double>(inputBytes) * 1.1);
    const mpdx::MuxWhileWriting::Job job = MuxJob(withAudio, estimate);
    ConvertLog.Info("AV Offset%d", avOffset);

    const std::string& output = job.output;
    std::vector<std::string> produced;
    int result = mpdx::MuxNotReused;
    {
        ProgressWindow window(&m_services.muxWindow);
        // The multiplex that ran beside the encoder stands for this one when it made the same files.
        if (std::unique_ptr<mpdx::MuxWhileWriting> early = std::move(m_run->muxWhileEncoding)) {
            result = early->Finish(job, MuxProgress, produced);
            if (result != mpdx::MuxCompleted && result != mpdx::MuxStopped) {
                DbgTrace(1, "The multiplex beside the encoder ended with %d: multiplexing anew", result);
                produced.clear();
                result = mpdx::MuxNotReused;
            }
        }
        if (result == mpdx::MuxNotReused)
            result = m_services.multiplexer.mplexFilesEx(
                job.output.c_str(), job.video.c_str(), job.audio.empty() ? nullptr : job.audio.c_str(), job.muxFormat,
                job.dataRate, job.syncOffsetMs, MuxProgress, job.splitSizes, produced);
    }
    bool reported = false;
    if (target.namesFailedStream) {
        // A DVD names the stream that failed.
        if (result == mpdx::MuxVideoError || result == mpdx::MuxAudioError) {
            ConvertLog.ErrorRes(IDS_MUX_FAILURE,
                                UserPathFromSystem(result == mpdx::MuxVideoError ? m_run->videoFile.GetPath()
                                                                                 : m_run->audioFile.GetPath())
                                    .c_str());
            reported = true;
        }
        ConvertLog.Info(result == 0 ? "multiplexing dvd/vob OK" : "multiplexing dvd/vob ERROR");
    }
    if (result != 0) {
        if (!reported)
            ConvertLog.ErrorRes(IDS_MUX_FAILURE, FailureText(result));
        // The multiplexer's own words say why, listed beside the one message.
        if (!mpdx::mplexState().failure.empty())
            MuxLog.Write(tlx::LogLevel::Error, mpdx::mplexState().failure.c_str());
        AbandonStreams();
        m_run->state = StateIdle;
        return result;
    }
    if (produced.empty())
        produced.push_back(output);

    std::vector<uint64_t> sizes;
    for (const std::string& file : produced) {
        DbgTrace(1, "Split Name %s", file.c_str());
        sizes.push_back(SizeOf(xFilePath(SystemPath(file))));
    }
    const int32_t discBefore = m_batch.discNumber;
    const bool discWasEmpty = m_batch.bytesOnDisc == 0;
    const std::vector<int32_t> discs = PlaceOnDiscs(sizes, mediaSize, m_batch.discNumber, m_batch.bytesOnDisc);
    // A title that starts a disc gives the disc its picture.
    if (discWasEmpty || m_batch.discNumber != discBefore)
        m_batch.discPicture = m_run->made;
    for (size_t i = 0; i < produced.size(); ++i) {
        ConvertResult r;
        r.file = xFilePath(SystemPath(produced[i]));
        r.disc = discs[i];
        m_run->results.files.Add(r);
    }
    if (m_run->deleteTempFiles) {
        ConvertLog.Info("Deleting Temp Files");
        if (!DeleteFile(video.GetPath()))
            DbgTrace(1, "Could not delete video file %s %d", video.GetPath(), static_cast<int>(GetLastError()));
        if (withAudio && !DeleteFile(audio.GetPath()))
            DbgTrace(1, "Could not delete audio file %s %d", audio.GetPath(), static_cast<int>(GetLastError()));
        AbandonStreams();
    } else if (!KeepStreams()) {
        DbgTrace(1, "Could not keep the elementary streams");
    }
    m_run->state = StateIdle;
    return 0;
}
