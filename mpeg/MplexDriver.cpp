#include "mpeg/MplexDriver.h"

#include "mpeg/File.h"
#include "mpeg/MplexFileNames.h"
#include "mpeg/MplexLogRouting.h"
#include "mpeg/MplexProtocol.h"

#include "foundation/DebugTrace.h"
#include "foundation/FileHelpers.h"
#include "foundation/OutputFile.h"
#include "platform/win32/ChildProcess.h"
#include "platform/win32/FileApi.h"
#include "platform/win32/NativePaths.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace mpdx {

namespace {

using namespace mplexhelper;
using Clock = std::chrono::steady_clock;

constexpr int kPollMs = 100;                          // the progress callback is asked at least this often
constexpr auto kStopGrace = std::chrono::seconds(10); // a stopped helper that does not end is killed

std::atomic<bool> g_running{false};

// Held while a run uses the process-wide state.
class RunGuard {
public:
    RunGuard() : owned(!g_running.exchange(true)) {}
    ~RunGuard() {
        if (owned)
            g_running = false;
    }
    bool owned;
};

// The size check of one input: 0 when usable, else the result with its trace line.
int checkInput(const char* path, const char* what, int failure) {
    const LONGLONG size = path && *path ? FileSize64(path, nullptr) : -1;
    if (size >= 100)
        return 0;
    const char* format = size < 0    ? "MuxError: could not open %s: %s %lld"
                         : size == 0 ? "MuxError: %s is 0 bytes: %s %lld"
                                     : "MuxError: %s too short: %s %lld";
    DbgWrite(DBG_ERROR, 0, format, what, path ? path : "", static_cast<long long>(size));
    mplexState().failure = std::string("the ") + what + " stream " + (path ? path : "") +
                           (size < 0    ? " cannot be read"
                            : size == 0 ? " is empty"
                                        : " is too short");
    return failure;
}

std::string joined(const std::vector<uint64_t>& values) {
    std::string text;
    for (uint64_t v : values)
        text += (text.empty() ? "" : ",") + std::to_string(v);
    return text;
}

int resultOf(int exitCode, bool stopAsked, bool fileProduced) {
    switch (exitCode) {
    case ExitCompleted:
    case ExitUnderruns:
        return MuxCompleted;
    case ExitVideoUnknown:
        return MuxVideoUnknown;
    case ExitAudioUnknown:
        return MuxAudioUnknown;
    case ExitOutputFailed:
        return fileProduced ? MuxFailed : MuxOutputError;
    case ExitStopped:
        return stopAsked ? MuxStopped : MuxFailed;
    default:
        return stopAsked && exitCode < 0 ? MuxStopped : MuxFailed;
    }
}

// Removes the run's temporary files (never a device written in place).
void removeAll(const std::vector<std::string>& files) {
    for (const std::string& file : files)
        if (!IsDeviceOrPipe(file.c_str()))
            DeleteFile(file.c_str());
}

// Puts the files the helper wrote under temporary names in place of the outputs they stand for,
// in order; false with the reason when one cannot be, the rest of the temporary files removed.
bool publish(const std::vector<std::string>& temporaries, const std::string& temporaryPattern,
             const std::string& pattern, std::vector<std::string>& produced, std::string& failure) {
    for (size_t i = 0; i < temporaries.size(); ++i) {
        // The helper names its files in order from its pattern; so are the outputs named from theirs.
        std::string target = pattern;
        for (int n = 1; n <= int(temporaries.size()); ++n)
            if (outputFileName(temporaryPattern, n) == temporaries[i])
                target = outputFileName(pattern, n);
        DWORD error = 0;
        if (target != temporaries[i] && !ReplaceWithTemporary(temporaries[i].c_str(), target.c_str(), error)) {
            failure = (LPCSTR)WithSystemError(("cannot write " + target).c_str(), error);
            removeAll(std::vector<std::string>(temporaries.begin() + std::ptrdiff_t(i), temporaries.end()));
            return false;
        }
        produced.push_back(target);
    }
    return true;
}

// One message of the helper.
void handleLine(const std::string& line, uint64_t& bytesWritten, std::vector<std::string>& produced,
                std::string& failure) {
    if (line.size() < 2 || line[1] != ' ')
        return;
    const std::string body = line.substr(2);
    switch (line[0]) {
    case LogTag: {
        const size_t blank = body.find(' ');
        muxLogHandler(atoi(body.c_str()), blank == std::string::npos ? "" : body.c_str() + blank + 1);
        break;
    }
    case FileTag:
        produced.push_back(body);
        break;
    case ProgressTag:
        bytesWritten = strtoull(body.c_str(), nullptr, 10);
        break;
    case FailureTag:
        failure = body;
        break;
    default:
        break;
    }
}

// The files of an earlier run the outputs will replace (the first and those numbered after it) have
// their cached pages dropped in the background: the helper's writes would otherwise take that
// memory back page by page, which cost a disc's worth of output seconds of system time.
void dropEarlierOutputsCache(const std::string& pattern) {
    for (int n = 1;; ++n) {
        const std::string earlier = outputFileName(pattern, n);
        if (GetFileAttributes(earlier.c_str()) == INVALID_FILE_ATTRIBUTES)
            break;
        DropFileCacheDetached(earlier.c_str());
    }
}

// Where one run writes: its outputs' pattern and the temporary pattern the helper writes under.
struct RunOutput {
    std::string pattern, firstFile, temporaryPattern;
};

// Makes the temporary file beside the first output file before the inputs are read; the outputs
// take the written files' places only when the run completes, so a failed run leaves every earlier
// file as it was and nothing of its own. MuxOutputError when it cannot be made.
int prepareOutput(const char* output, RunOutput& out) {
    out.pattern = output ? output : "";
    out.firstFile = outputFileName(out.pattern, 1);
    DWORD error = ERROR_INVALID_NAME;
    out.temporaryPattern = out.pattern.empty() || !CheckOutputName(out.firstFile.c_str(), error) ? std::string()
                           : IsDeviceOrPipe(out.firstFile.c_str())
                               ? out.pattern // written in place
                               : std::string((LPCSTR)CreateTemporaryBeside(out.firstFile.c_str(), error));
    if (!out.temporaryPattern.empty()) {
        if (out.temporaryPattern != out.pattern)
            dropEarlierOutputsCache(out.pattern);
        return MuxCompleted;
    }
    mplexState().failure = (LPCSTR)WithSystemError(("cannot create " + out.firstFile).c_str(), error);
    DbgWrite(DBG_ERROR, 0, "MuxError: %s", mplexState().failure.c_str());
    return MuxOutputError;
}

std::vector<std::string> helperArguments(const std::string& helperPath, const MplexJobParams& job, int syncOffsetMs,
                                         const std::vector<uint64_t>& splitSizes, const RunOutput& out,
                                         const char* video, const char* audio) {
    std::vector<std::string> arguments = {
        helperPath, "--format", std::to_string(job.muxFormat), "--rate", std::to_string(job.dataRate), "--sync",
        std::to_string(syncOffsetMs), "--limit", std::to_string(job.maxSegmentBytes),
        // Debug lines cost time; they are made only when the trace keeps them.
        "--debug", DbgLevelEnabled(DBG_CUSTOM1, 4) ? "1" : "0", "--output", out.temporaryPattern, "--video", video};
    if (!splitSizes.empty())
        arguments.insert(arguments.end(), {"--split", joined(splitSizes)});
    if (audio)
        arguments.insert(arguments.end(), {"--audio", audio});
    return arguments;
}

// Starts the helper; its standard output carries the protocol, its standard error is ours.
int startHelper(tlx::win32::ChildProcess& helper, const std::vector<std::string>& arguments,
                tlx::win32::ChildOptions options, const RunOutput& out) {
    options.output = tlx::win32::ChildStream::Capture;
    options.errors = tlx::win32::ChildStream::Inherit;
    // It stops on SIGTERM and ends on a closed pipe; an output size limit this program runs under, with
    // SIGXFSZ ignored, fails its writes with their cause as it fails ours.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGPIPE);
    options.defaultSignals = &defaults;
    if (helper.Start(arguments, options))
        return MuxCompleted;
    mplexState().failure = "cannot start " + arguments[0];
    DbgWrite(DBG_ERROR, 0, "MuxError: %s", mplexState().failure.c_str());
    removeAll({out.temporaryPattern});
    return MuxHelperMissing;
}

// The result of an ended helper: the written files in place of the outputs, or removed with the
// cause kept as the run's failure.
int concludeRun(tlx::win32::ChildProcess& helper, bool stopAsked, const RunOutput& out,
                const std::vector<std::string>& temporaries, std::string failure, MplexProgress progress,
                std::vector<std::string>& produced) {
    // A helper ended by a signal, or whose end could not be collected, reads as -1.
    const tlx::win32::ChildExit exit = helper.Wait();
    const int exitCode = exit.how == tlx::win32::ChildExit::Exited ? exit.code : -1;
    int result = resultOf(exitCode, stopAsked, !temporaries.empty());
    if (result == MuxCompleted && !publish(temporaries, out.temporaryPattern, out.pattern, produced, failure))
        result = MuxOutputError;
    if (result == MuxCompleted) {
        if (progress)
            progress(100, 100);
        removeAll({out.temporaryPattern}); // when the helper never wrote it
        return result;
    }
    removeAll(temporaries);
    removeAll({out.temporaryPattern});
    if (failure.empty() && result != MuxStopped)
        failure = exitCode < 0 ? "the helper program ended unexpectedly" : "the multiplexer gave up";
    // The user knows the output by its own name.
    for (size_t at = 0;
         out.temporaryPattern != out.firstFile && (at = failure.find(out.temporaryPattern, at)) != std::string::npos;
         at += out.firstFile.size())
        failure.replace(at, out.temporaryPattern.size(), out.firstFile);
    mplexState().failure = failure;
    if (result != MuxStopped)
        DbgWrite(DBG_ERROR, 0, "MuxError: the multiplexer failed: %s: %s", out.pattern.c_str(), failure.c_str());
    return result;
}

// Follows a running helper to its end: its messages, and the caller's progress callback asked at
// least every kPollMs, which may stop it. `nextLine` gives the helper's next line as ReadLine does.
template <typename NextLine>
bool followHelper(tlx::win32::ChildProcess& helper, double estimatedBytes, MplexProgress progress,
                  std::vector<std::string>& temporaries, std::string& failure, NextLine nextLine) {
    uint64_t bytesWritten = 0;
    bool stopAsked = false;
    Clock::time_point stopDeadline;
    int lastPercent = -1;
    auto lastCall = Clock::now();
    for (;;) {
        const int percent = estimatedBytes > 0 ? static_cast<int>(bytesWritten * 100.0 / estimatedBytes) : 0;
        const auto now = Clock::now();
        if (!stopAsked && progress &&
            (percent != lastPercent || now - lastCall >= std::chrono::milliseconds(kPollMs))) {
            lastPercent = percent;
            lastCall = now;
            if (progress(percent, 100) != 0) {
                stopAsked = true;
                stopDeadline = now + kStopGrace;
                helper.Signal(SIGTERM); // it ends after its last whole sector
            }
        }
        if (stopAsked && now > stopDeadline)
            helper.Signal(SIGKILL);
        std::string line;
        const auto read = nextLine(line);
        if (read == tlx::win32::ChildProcess::Ended)
            return stopAsked;
        if (read == tlx::win32::ChildProcess::GotLine)
            handleLine(line, bytesWritten, temporaries, failure);
    }
}

// The limit of file `index` (from 0) of a run cut at `splitSizes`, as SplitFileOutput applies them.
uint64_t limitOfFile(const std::vector<uint64_t>& splitSizes, size_t index) {
    return splitSizes.empty() ? 0 : index < splitSizes.size() ? splitSizes[index] : splitSizes.front();
}

// The log lines of mplexFilesEx's start.
void logSplitSizes(const std::vector<uint64_t>& splitSizes) {
    muxLogHandler(MuxLevelInfo, "mplexFilesEx");
    if (splitSizes.empty())
        return;
    muxLogHandler(MuxLevelInfo, "Split Sizes:");
    for (uint64_t size : splitSizes)
        muxLogHandler(MuxLevelInfo, std::to_string(size).c_str());
}

int runLocked(const std::string& helperPath, const char* output, const char* video, const char* audio,
              const MplexJobParams& job, MplexProgress progress) {
    mplexState().failure.clear();
    if (audio && !*audio)
        audio = nullptr; // an empty name means no audio, as a null one
    if (int failed = checkInput(video, "video", MuxVideoError))
        return failed;
    if (audio)
        if (int failed = checkInput(audio, "audio", MuxAudioError))
            return failed;
    const uint64_t inputBytes = static_cast<uint64_t>(FileSize64(video, nullptr)) +
                                (audio ? static_cast<uint64_t>(FileSize64(audio, nullptr)) : 0);
    RunOutput out;
    if (int failed = prepareOutput(output, out))
        return failed;
    MplexState& state = mplexState();
    tlx::win32::ChildProcess helper;
    if (int failed = startHelper(
            helper, helperArguments(helperPath, job, state.syncOffsetMs, state.splitSizes, out, video, audio), {}, out))
        return failed;
    std::vector<std::string> temporaries;
    std::string failure;
    const bool stopAsked = followHelper(
        helper, static_cast<double>(inputBytes) * 1.1, progress, temporaries, failure,
        [&](std::string& line) { return helper.ReadLine(line, tlx::win32::ChildProcess::Lines::Protocol, kPollMs); });
    return concludeRun(helper, stopAsked, out, temporaries, failure, progress, state.producedFiles);
}

} // namespace

MplexState& mplexState() {
    static MplexState state;
    return state;
}

Multiplexer::Multiplexer(std::string helperPath) : m_helperPath(std::move(helperPath)) {}

Multiplexer Multiplexer::BesideProgram() {
    return Multiplexer(LinuxPathBesideProgram("tlxmplex"));
}

int Multiplexer::runMux(const char* output, const char* video, const char* audio, const MplexJobParams& job,
                        MplexProgress progress) const {
    RunGuard guard;
    if (!guard.owned)
        return MuxBusy;
    return runLocked(m_helperPath, output, video, audio, job, progress);
}

int Multiplexer::muxFiles(const char* output, const char* video, const char* audio, int muxFormat, unsigned dataRate,
                          unsigned maxSegmentKiB, int syncOffsetMs, MplexProgress progress) const {
    RunGuard guard;
    if (!guard.owned)
        return MuxBusy;
    MplexState& state = mplexState();
    state.syncOffsetMs = syncOffsetMs;
    state.splitSizes.clear();
    state.producedFiles.clear();
    MplexJobParams job;
    job.maxSegmentBytes = static_cast<uint64_t>(maxSegmentKiB) * 1024;
    job.muxFormat = muxFormat;
    job.dataRate = dataRate;
    return runLocked(m_helperPath, output, video, audio, job, progress);
}

int Multiplexer::mplexFilesEx(const char* output, const char* video, const char* audio, int muxFormat,
                              unsigned dataRate, int syncOffsetMs, MplexProgress progress,
                              std::vector<uint64_t> splitSizes, std::vector<std::string>& producedFiles) const {
    RunGuard guard;
    if (!guard.owned)
        return MuxBusy;
    MplexState& state = mplexState();
    state.syncOffsetMs = syncOffsetMs;
    state.splitSizes = std::move(splitSizes);
    state.producedFiles = producedFiles;
    MplexJobParams job;
    logSplitSizes(state.splitSizes);
    if (!state.splitSizes.empty())
        job.maxSegmentBytes = state.splitSizes.front();
    job.dataRate = dataRate;
    job.muxFormat = muxFormat;
    const int result = runLocked(m_helperPath, output, video, audio, job, progress);
    producedFiles = state.producedFiles;
    return result;
}

MuxWhileWriting::MuxWhileWriting(const Multiplexer& multiplexer) : m_helperPath(multiplexer.HelperPath()) {}

MuxWhileWriting::~MuxWhileWriting() {
    Abandon();
}

bool MuxWhileWriting::Start(const Job& job) {
    Abandon();
    RunOutput out;
    if (prepareOutput(job.output.c_str(), out) != MuxCompleted)
        return false;
    int ends[2] = {-1, -1};
    if (pipe2(ends, O_CLOEXEC) != 0) {
        removeAll({out.temporaryPattern});
        return false;
    }
    MplexJobParams params;
    params.muxFormat = job.muxFormat;
    params.dataRate = job.dataRate;
    params.maxSegmentBytes = job.splitSizes.empty() ? 0 : job.splitSizes.front();
    std::vector<std::string> arguments =
        helperArguments(m_helperPath, params, job.syncOffsetMs, job.splitSizes, out, job.video.c_str(),
                        job.audio.empty() ? nullptr : job.audio.c_str());
    arguments.insert(arguments.end(), {"--growing", "1"});
    // The helper's standard input ends when this side closes its end: the streams are complete.
    tlx::win32::ChildOptions options;
    options.input = tlx::win32::ChildStream::Descriptor;
    options.inputFd = ends[0];
    auto helper = std::make_unique<tlx::win32::ChildProcess>();
    const int started = startHelper(*helper, arguments, options, out);
    close(ends[0]);
    if (started != MuxCompleted) {
        close(ends[1]);
        return false;
    }
    m_job = job;
    m_temporaryPattern = out.temporaryPattern;
    m_firstFile = out.firstFile;
    m_helper = std::move(helper);
    m_completeEnd = ends[1];
    m_lines.clear();
    m_ended = false;
    m_reader = std::thread([this] { ReadLines(); });
    return true;
}

void MuxWhileWriting::ReadLines() {
    for (;;) {
        std::string line;
        const bool ended =
            m_helper->ReadLine(line, tlx::win32::ChildProcess::Lines::Protocol) == tlx::win32::ChildProcess::Ended;
        std::lock_guard<std::mutex> lock(m_lock);
        if (ended)
            m_ended = true;
        else
            m_lines.push_back(std::move(line));
        m_arrived.notify_one();
        if (ended)
            return;
    }
}

void MuxWhileWriting::Abandon() {
    if (!m_helper)
        return;
    m_helper->Signal(SIGKILL);
    if (m_completeEnd >= 0)
        close(m_completeEnd);
    m_completeEnd = -1;
    m_reader.join();
    m_helper->Wait();
    m_helper.reset();
    // The files it named, and the temporary file made for it.
    std::vector<std::string> files{m_temporaryPattern};
    uint64_t ignoredBytes = 0;
    std::string ignoredFailure;
    for (const std::string& line : m_lines)
        if (!line.empty() && line[0] == FileTag)
            handleLine(line, ignoredBytes, files, ignoredFailure);
    m_lines.clear();
    removeAll(files);
}

int MuxWhileWriting::Finish(const Job& complete, MplexProgress progress, std::vector<std::string>& producedFiles) {
    RunGuard guard;
    if (!guard.owned) {
        Abandon();
        return MuxBusy;
    }
    return FinishLocked(complete, progress, producedFiles);
}

int MuxWhileWriting::FinishLocked(const Job& complete, MplexProgress progress,
                                  std::vector<std::string>& producedFiles) {
    if (!m_helper)
        return MuxNotReused;
    // The values the run started with, but the split sizes: only the files it cuts must agree.
    Job started = m_job;
    started.splitSizes = complete.splitSizes;
    const LONGLONG videoBytes = FileSize64(complete.video.c_str(), nullptr);
    const LONGLONG audioBytes = complete.audio.empty() ? 0 : FileSize64(complete.audio.c_str(), nullptr);
    if (!(started == complete) || videoBytes < 100 || (!complete.audio.empty() && audioBytes < 100)) {
        Abandon();
        return MuxNotReused;
    }
    close(m_completeEnd);
    m_completeEnd = -1;

    MplexState& state = mplexState();
    state.failure.clear();
    state.syncOffsetMs = complete.syncOffsetMs;
    state.splitSizes = complete.splitSizes;
    logSplitSizes(complete.splitSizes);
    RunOutput out{complete.output, m_firstFile, m_temporaryPattern};
    std::vector<std::string> temporaries;
    std::string failure;
    const bool stopAsked = followHelper(
        *m_helper, static_cast<double>(videoBytes + audioBytes) * 1.1, progress, temporaries, failure,
        [&](std::string& line) {
            std::unique_lock<std::mutex> lock(m_lock);
            m_arrived.wait_for(lock, std::chrono::milliseconds(kPollMs), [&] { return m_ended || !m_lines.empty(); });
            if (!m_lines.empty()) {
                line = std::move(m_lines.front());
                m_lines.pop_front();
                return tlx::win32::ChildProcess::GotLine;
            }
            return m_ended ? tlx::win32::ChildProcess::Ended : tlx::win32::ChildProcess::TimedOut;
        });
    m_reader.join();
    std::unique_ptr<tlx::win32::ChildProcess> helper = std::move(m_helper);
    // Files cut where the complete run's split sizes would not have cut them are not its files.
    bool sameCuts = true;
    for (size_t i = 0; i < temporaries.size(); ++i)
        sameCuts = sameCuts && limitOfFile(m_job.splitSizes, i) == limitOfFile(complete.splitSizes, i);
    if (!sameCuts) {
        helper->Wait();
        removeAll(temporaries);
        removeAll({m_temporaryPattern});
        return MuxNotReused;
    }
    state.producedFiles = producedFiles;
    const int result = concludeRun(*helper, stopAsked, out, temporaries, failure, progress, state.producedFiles);
    producedFiles = state.producedFiles;
    return result;
}

} // namespace mpdx
