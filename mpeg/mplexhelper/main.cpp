// The helper program that runs one mplex multiplexing job for the mux driver. The library ends
// its process on bad input (exit, abort, failed assertions), so it runs here and not in the
// program. What it says and how it ends: mpeg/MplexProtocol.h.
#include "mpeg/MplexProtocol.h"
#include "mpeg/mplex/FileBitStream.h"
#include "mpeg/mplex/MplexJob.h"
#include "mpeg/mplex/MuxLog.h"
#include "mpeg/mplex/SplitFileOutput.h"

#include <mjpeg_logging.h>
#include <multiplexor.hpp>

#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

using namespace mpdx;
using namespace mpdx::mplexhelper;

// In sanitizer builds: the library's leaks at exit are not ours to report, and its crashes on bad
// input end the helper by the signal itself, as in a normal build.
extern "C" const char* __asan_default_options() {
    return "detect_leaks=0:handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_abort=0";
}

namespace {

constexpr unsigned kInputBufferSize = 4096;

volatile sig_atomic_t g_stopRequested = 0;
SplitFileOutput* g_output = nullptr;

// One message per line, written with one call so that lines never mix.
void say(char tag, const std::string& text) {
    std::string line;
    line.reserve(text.size() + 3);
    line += tag;
    line += ' ';
    for (char c : text)
        line += (c == '\n' || c == '\r') ? ' ' : c;
    line += '\n';
    const char* p = line.data();
    size_t left = line.size();
    while (left > 0) {
        ssize_t n = write(STDOUT_FILENO, p, left);
        if (n <= 0)
            _exit(ExitFatal); // the driver is gone
        p += n;
        left -= static_cast<size_t>(n);
    }
}

// The helper's log lines go to the driver, which hands them on to the program's log.
class DriverLog : public tlx::iLogReceiver {
public:
    void Receive(const tlx::LogLine& line) override {
        say(LogTag, std::to_string(muxLevelOf(line.level)) + " " + line.text);
    }
};

class DriverListener : public SplitFileOutput::Listener {
public:
    void fileOpened(const std::string& name) override { say(FileTag, name); }
    void progress(uint64_t bytes) override { say(ProgressTag, std::to_string(bytes)); }
    bool stopRequested() override { return g_stopRequested != 0; }
    [[noreturn]] void stopped() override { _exit(ExitStopped); }
    [[noreturn]] void fail(const std::string& why) override {
        say(FailureTag, why);
        _exit(ExitOutputFailed);
    }
};

void onTerminate(int) {
    g_stopRequested = 1;
}

[[noreturn]] void stoppedWhileWaiting() {
    _exit(ExitStopped);
}

struct Arguments {
    int format = 0;
    unsigned rate = 0;
    int syncMs = 0;
    bool debug = false;
    bool growing = false;
    uint64_t limit = 0;
    std::vector<uint64_t> splits;
    std::string output, video, audio;
};

bool parseNumber(const char* text, long long& value) {
    char* end = nullptr;
    errno = 0;
    value = strtoll(text, &end, 10);
    return errno == 0 && end != text && *end == 0;
}

bool parseSplits(const std::string& text, std::vector<uint64_t>& splits) {
    size_t start = 0;
    while (start < text.size()) {
        size_t comma = text.find(',', start);
        std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        long long value = 0;
        if (!parseNumber(item.c_str(), value) || value < 0)
            return false;
        splits.push_back(static_cast<uint64_t>(value));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return true;
}

bool parseArguments(int argc, char** argv, Arguments& a) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        const char* value = argv[i + 1];
        long long n = 0;
        if (key == "--output")
            a.output = value;
        else if (key == "--video")
            a.video = value;
        else if (key == "--audio")
            a.audio = value;
        else if (key == "--split") {
            if (!parseSplits(value, a.splits))
                return false;
        } else if (!parseNumber(value, n))
            return false;
        else if (key == "--format")
            a.format = static_cast<int>(n);
        else if (key == "--rate" && n >= 0)
            a.rate = static_cast<unsigned>(n);
        else if (key == "--sync")
            a.syncMs = static_cast<int>(n);
        else if (key == "--debug")
            a.debug = n != 0;
        else if (key == "--growing")
            a.growing = n != 0;
        else if (key == "--limit" && n >= 0)
            a.limit = static_cast<uint64_t>(n);
        else
            return false;
    }
    return argc % 2 == 1 && !a.output.empty() && !a.video.empty();
}

// Opens and recognises one input; ends the run when it cannot be used.
void openInput(MplexJob& job, FileBitStream& stream, const std::string& path, ExitCode unknown,
               GrowingInputs* growing) {
    if (!stream.open(path, kInputBufferSize, growing)) {
        muxError("Could not read %s", path.c_str());
        say(FailureTag, "cannot read " + path);
        _exit(ExitInputFailed);
    }
    if (job.detectInputStream(stream, path.c_str()) != 0)
        _exit(unknown);
}

} // namespace

// Replaces the library's: its fatal errors end the run with a code the driver understands.
extern "C" void mjpeg_error_exit1(const char format[], ...) {
    va_list args;
    va_start(args, format);
    char text[1024];
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    muxLog(MuxLevelError, "%s", text);
    const bool underrunsAfterOutput = g_output && g_output->completed() && strstr(text, "under-runs");
    if (!underrunsAfterOutput)
        say(FailureTag, text);
    _exit(underrunsAfterOutput ? ExitUnderruns : ExitFatal);
}

// Replace the library's: a message it drops is not formatted first.
extern "C" void mjpeg_log(log_level_t level, const char format[], ...) {
    va_list args;
    va_start(args, format);
    muxLibraryLogV(level, format, args);
    va_end(args);
}

extern "C" void mjpeg_debug(const char format[], ...) {
    va_list args;
    va_start(args, format);
    muxLibraryLogV(MuxLevelDebug, format, args);
    va_end(args);
}

int main(int argc, char** argv) {
    Arguments a;
    if (!parseArguments(argc, argv, a))
        return ExitBadArguments;
    signal(SIGTERM, onTerminate);
    static DriverLog driverLog;
    tlx::SetLogReceiver(&driverLog);
    routeMuxLibraryLog(a.debug);

    MplexJob job;
    job.mux_format = a.format;
    job.data_rate = a.rate;
    job.VBR = true;
    job.outfile_pattern = a.output.c_str();
    // Each file's limit is the output's own business; any non-zero job limit lets it cut.
    job.max_segment_size = (a.limit || !a.splits.empty()) ? 1 : 0;
    // Milliseconds in 27 MHz ticks; a negative offset delays the video instead of the audio.
    const long long ticks = static_cast<long long>(a.syncMs) * 27000;
    job.audio_offset = ticks > 0 ? static_cast<int>(ticks) : 0;
    job.video_offset = ticks < 0 ? static_cast<int>(-ticks) : 0;

    // Inputs still being written are complete when the driver closes the standard input.
    std::optional<GrowingInputs> growing;
    if (a.growing)
        growing.emplace(STDIN_FILENO, g_stopRequested, stoppedWhileWaiting);
    GrowingInputs* growingInputs = growing ? &*growing : nullptr;
    FileBitStream video, audio;
    openInput(job, video, a.video, ExitVideoUnknown, growingInputs);
    if (!a.audio.empty())
        openInput(job, audio, a.audio, ExitAudioUnknown, growingInputs);
    job.completeParams();

    DriverListener listener;
    SplitFileOutput output(a.output, a.limit, a.splits, listener);
    g_output = &output;
    Multiplexor mux(job, output, nullptr);
    mux.Multiplex();
    _exit(output.completed() ? ExitCompleted : ExitFatal);
}
