#include "mpeg/MplexDriver.h"

#include "mpeg/File.h"
#include "mpeg/MplexFileNames.h"
#include "mpeg/MplexHelperProcess.h"
#include "mpeg/MplexLogRouting.h"
#include "mpeg/MplexProtocol.h"

#include "foundation/DebugTrace.h"
#include "foundation/FileHelpers.h"
#include "platform/win32/FileApi.h"
#include "platform/win32/Kernel.h"

#include <atomic>
#include <chrono>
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

// A run that did not complete leaves no empty files behind.
void dropEmptyFiles(std::vector<std::string>& files, size_t from) {
    for (size_t i = files.size(); i-- > from;) {
        if (FileExists(files[i].c_str()) && FileSize64(files[i].c_str(), nullptr) == 0) {
            DeleteFile(files[i].c_str());
            files.erase(files.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}

// One message of the helper.
void handleLine(const std::string& line, uint64_t& bytesWritten, std::vector<std::string>& produced) {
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
    default:
        break;
    }
}

int runLocked(const char* output, const char* video, const char* audio, const MplexJobParams& job,
              MplexProgress progress) {
    if (audio && !*audio)
        audio = nullptr; // an empty name means no audio, as a null one
    if (int failed = checkInput(video, "video", MuxVideoError))
        return failed;
    if (audio)
        if (int failed = checkInput(audio, "audio", MuxAudioError))
            return failed;
    const uint64_t inputBytes = static_cast<uint64_t>(FileSize64(video, nullptr)) +
                                (audio ? static_cast<uint64_t>(FileSize64(audio, nullptr)) : 0);

    // The first output file must be creatable before the inputs are read.
    const std::string pattern = output ? output : "";
    const std::string firstFile = outputFileName(pattern, 1);
    if (pattern.empty() || !File(firstFile.c_str(), FileMode::Create, FileShare::ReadWrite).isOpen()) {
        DbgWrite(DBG_ERROR, 0, "MuxError: cannot create output: %s", pattern.c_str());
        return MuxOutputError;
    }

    MplexState& state = mplexState();
    std::vector<std::string> arguments = {
        mplexHelperPath(), "--format", std::to_string(job.muxFormat), "--rate", std::to_string(job.dataRate), "--sync",
        std::to_string(state.syncOffsetMs), "--limit", std::to_string(job.maxSegmentBytes),
        // Debug lines cost time; they are made only when the trace keeps them.
        "--debug", DbgLevelEnabled(DBG_CUSTOM1, 4) ? "1" : "0", "--output", pattern, "--video", video};
    if (!state.splitSizes.empty())
        arguments.insert(arguments.end(), {"--split", joined(state.splitSizes)});
    if (audio)
        arguments.insert(arguments.end(), {"--audio", audio});

    MplexHelperProcess helper;
    if (!helper.start(arguments[0], arguments)) {
        DbgWrite(DBG_ERROR, 0, "MuxError: cannot start %s", arguments[0].c_str());
        DeleteFile(firstFile.c_str());
        return MuxHelperMissing;
    }

    const double estimatedBytes = static_cast<double>(inputBytes) * 1.1;
    uint64_t bytesWritten = 0;
    const size_t producedBefore = state.producedFiles.size();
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
                helper.requestStop();
            }
        }
        if (stopAsked && now > stopDeadline)
            helper.kill();
        std::string line;
        const auto read = helper.readLine(line, kPollMs);
        if (read == MplexHelperProcess::Ended)
            break;
        if (read == MplexHelperProcess::GotLine)
            handleLine(line, bytesWritten, state.producedFiles);
    }
    const bool fileProduced = state.producedFiles.size() > producedBefore;
    const int result = resultOf(helper.wait(), stopAsked, fileProduced);
    if (result == MuxCompleted && progress)
        progress(100, 100);
    if (result == MuxFailed)
        DbgWrite(DBG_ERROR, 0, "MuxError: the multiplexer failed: %s", pattern.c_str());
    if (!fileProduced)
        DeleteFile(firstFile.c_str()); // made empty above, never written
    if (result != MuxCompleted)
        dropEmptyFiles(state.producedFiles, producedBefore);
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
    const std::string program = tlx::win32::ProgramLinuxPath();
    return program.substr(0, program.find_last_of('/') + 1) + "tlxmplex";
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
    muxLogHandler(2, "mplexFilesEx");
    if (!state.splitSizes.empty()) {
        job.maxSegmentBytes = state.splitSizes.front();
        muxLogHandler(2, "Split Sizes:");
        for (uint64_t size : state.splitSizes)
            muxLogHandler(2, std::to_string(size).c_str());
    }
    job.dataRate = dataRate;
    job.muxFormat = muxFormat;
    const int result = runLocked(output, video, audio, job, progress);
    producedFiles = state.producedFiles;
    return result;
}

} // namespace mpdx
