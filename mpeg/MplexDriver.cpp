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

namespace mpdx {

namespace {

using namespace mplexhelper;
using Clock = std::chrono::steady_clock;

constexpr int kPollMs = 100;                          // the progress callback is asked at least this often
constexpr auto kStopGrace = std::chrono::seconds(10); // a stopped helper that does not end is killed

std::atomic<bool> g_running{false};
std::string g_helperPath;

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

int runLocked(const char* output, const char* video, const char* audio, const MplexJobParams& job,
              MplexProgress progress) {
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

    // The output goes to a temporary file beside the first output file, made before the inputs are
    // read; the outputs take the written files' places only when the run completes, so a failed run
    // leaves every earlier file as it was and nothing of its own.
    const std::string pattern = output ? output : "";
    const std::string firstFile = outputFileName(pattern, 1);
    DWORD error = ERROR_INVALID_NAME;
    const std::string temporaryPattern = pattern.empty() || !CheckOutputName(firstFile.c_str(), error) ? std::string()
                                         : IsDeviceOrPipe(firstFile.c_str())
                                             ? pattern // written in place
                                             : std::string((LPCSTR)CreateTemporaryBeside(firstFile.c_str(), error));
    if (temporaryPattern.empty()) {
        mplexState().failure = (LPCSTR)WithSystemError(("cannot create " + firstFile).c_str(), error);
        DbgWrite(DBG_ERROR, 0, "MuxError: %s", mplexState().failure.c_str());
        return MuxOutputError;
    }

    MplexState& state = mplexState();
    std::vector<std::string> arguments = {
        mplexHelperPath(), "--format", std::to_string(job.muxFormat), "--rate", std::to_string(job.dataRate), "--sync",
        std::to_string(state.syncOffsetMs), "--limit", std::to_string(job.maxSegmentBytes),
        // Debug lines cost time; they are made only when the trace keeps them.
        "--debug", DbgLevelEnabled(DBG_CUSTOM1, 4) ? "1" : "0", "--output", temporaryPattern, "--video", video};
    if (!state.splitSizes.empty())
        arguments.insert(arguments.end(), {"--split", joined(state.splitSizes)});
    if (audio)
        arguments.insert(arguments.end(), {"--audio", audio});

    // Its standard output carries the protocol; its standard error is ours.
    tlx::win32::ChildOptions options;
    options.output = tlx::win32::ChildStream::Capture;
    options.errors = tlx::win32::ChildStream::Inherit;
    // It stops on SIGTERM and ends on a closed pipe; an output size limit this program runs under, with
    // SIGXFSZ ignored, fails its writes with their cause as it fails ours.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGPIPE);
    options.defaultSignals = &defaults;
    tlx::win32::ChildProcess helper;
    if (!helper.Start(arguments, options)) {
        state.failure = "cannot start " + arguments[0];
        DbgWrite(DBG_ERROR, 0, "MuxError: %s", state.failure.c_str());
        removeAll({temporaryPattern});
        return MuxHelperMissing;
    }

    const double estimatedBytes = static_cast<double>(inputBytes) * 1.1;
    uint64_t bytesWritten = 0;
    std::vector<std::string> temporaries;
    std::string failure;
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
        const auto read = helper.ReadLine(line, tlx::win32::ChildProcess::Lines::Protocol, kPollMs);
        if (read == tlx::win32::ChildProcess::Ended)
            break;
        if (read == tlx::win32::ChildProcess::GotLine)
            handleLine(line, bytesWritten, temporaries, failure);
    }
    // A helper ended by a signal, or whose end could not be collected, reads as -1.
    const tlx::win32::ChildExit exit = helper.Wait();
    const int exitCode = exit.how == tlx::win32::ChildExit::Exited ? exit.code : -1;
    int result = resultOf(exitCode, stopAsked, !temporaries.empty());
    if (result == MuxCompleted && !publish(temporaries, temporaryPattern, pattern, state.producedFiles, failure))
        result = MuxOutputError;
    if (result == MuxCompleted) {
        if (progress)
            progress(100, 100);
        removeAll({temporaryPattern}); // when the helper never wrote it
        return result;
    }
    removeAll(temporaries);
    removeAll({temporaryPattern});
    if (failure.empty() && result != MuxStopped)
        failure = exitCode < 0 ? "the helper program ended unexpectedly" : "the multiplexer gave up";
    // The user knows the output by its own name.
    for (size_t at = 0; temporaryPattern != firstFile && (at = failure.find(temporaryPattern, at)) != std::string::npos;
         at += firstFile.size())
        failure.replace(at, temporaryPattern.size(), firstFile);
    state.failure = failure;
    if (result != MuxStopped)
        DbgWrite(DBG_ERROR, 0, "MuxError: the multiplexer failed: %s: %s", pattern.c_str(), failure.c_str());
    return result;
}

} // namespace

MplexState& mplexState() {
    static MplexState state;
    return state;
}

void setMplexHelperPath(const std::string& path) {
    g_helperPath = path;
}

std::string mplexHelperPath() {
    if (!g_helperPath.empty())
        return g_helperPath;
    return LinuxPathBesideProgram("tlxmplex");
}

int runMux(const char* output, const char* video, const char* audio, const MplexJobParams& job,
           MplexProgress progress) {
    RunGuard guard;
    if (!guard.owned)
        return MuxBusy;
    return runLocked(output, video, audio, job, progress);
}

int muxFiles(const char* output, const char* video, const char* audio, int muxFormat, unsigned dataRate,
             unsigned maxSegmentKiB, int syncOffsetMs, MplexProgress progress) {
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
    return runLocked(output, video, audio, job, progress);
}

int mplexFilesEx(const char* output, const char* video, const char* audio, int muxFormat, unsigned dataRate,
                 int syncOffsetMs, MplexProgress progress, std::vector<uint64_t> splitSizes,
                 std::vector<std::string>& producedFiles) {
    RunGuard guard;
    if (!guard.owned)
        return MuxBusy;
    MplexState& state = mplexState();
    state.syncOffsetMs = syncOffsetMs;
    state.splitSizes = std::move(splitSizes);
    state.producedFiles = producedFiles;
    MplexJobParams job;
    muxLogHandler(MuxLevelInfo, "mplexFilesEx");
    if (!state.splitSizes.empty()) {
        job.maxSegmentBytes = state.splitSizes.front();
        muxLogHandler(MuxLevelInfo, "Split Sizes:");
        for (uint64_t size : state.splitSizes)
            muxLogHandler(MuxLevelInfo, std::to_string(size).c_str());
    }
    job.dataRate = dataRate;
    job.muxFormat = muxFormat;
    const int result = runLocked(output, video, audio, job, progress);
    producedFiles = state.producedFiles;
    return result;
}

} // namespace mpdx
