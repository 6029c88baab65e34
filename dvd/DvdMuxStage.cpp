/*
 * Turns the job's menus and titles into intermediate VOB files in the work folder and lists their
 * paths for the authoring stage. multiplexDvd first checks the inputs, then makes the VMG still,
 * the menus and the titles in that order; a ready program stream is only listed. Each multiplexing
 * run describes its streams in a MuxInput and passes through runMux, which ties progress, log and
 * stop requests to the job's JobReporter.
 */
#include "dvd/DvdMuxStage.h"

#include "dvd/MenuHighlight.h"
#include "dvd/VmgStill.h"
#include "mpeg/File.h"
#include "mpeg/MuxContext.h"

#include <filesystem>
#include <system_error>

namespace mpdx {

namespace {

constexpr int32_t kStreamStart = 20145;
// 3600 ticks per frame at 25 frames a second means a 90 kHz clock; the highlight starts at 23745.
constexpr int32_t kHighlightStart = kStreamStart + 3600; // one 25-fps frame later
constexpr int kSubpictureBufferSize = 100000;

bool fileExists(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

// Callers compare the result with kStopped first and take any other value of zero or less as a
// failure.
int runMux(const MuxInput& input, JobReporter& reporter) {
    MuxContext context;
    context.progress = reporter.progressFunction();
    context.log.callback = reporter.logFunction();
    context.stopRequested = &JobReporter::stopRequested;
    context.openStreams(input);
    return context.multiplex();
}

// Gives each file stream the same start, so video, audio and subpictures begin together. With
// timing set, the companion file is named by appending to the full name: "a.m2v" gives
// "a.m2v.timing".
StreamDescription fileStream(int kind, const std::string& file, bool timing) {
    StreamDescription d;
    d.kind = kind;
    d.file = file;
    d.start = kStreamStart;
    if (timing)
        d.timingFile = file + ".timing";
    return d;
}

} // namespace

int32_t engineVersion() {
    return 2003;
}

// Returns 1 for PAL, 0 for NTSC and -1 when the file cannot be opened or its first MiB holds no
// sequence header. It searches the raw bytes for the start code 00 00 01 B3, so it can look into
// program streams as well as elementary ones.
int probeTvSystem(const std::string& file) {
    File in(file.c_str(), FileMode::Read, FileShare::Read);
    std::vector<uint8_t> head(1 << 20);
    const int n = in.isOpen() ? int(in.read(head.data(), int64_t(head.size()))) : 0;
    // The bound keeps byte i + 7 inside the data read; with fewer than eight bytes the loop does
    // not run.
    for (int i = 0; i + 8 <= n; ++i)
        if (head[size_t(i)] == 0 && head[size_t(i) + 1] == 0 && head[size_t(i) + 2] == 1 &&
            head[size_t(i) + 3] == 0xB3) {
            // The low four bits hold the frame rate code: 3 is 25 and 6 is 50 frames a second. A
            // byte of 0x23 has code 3 and gives 1.
            const int code = head[size_t(i) + 7] & 0x0F;
            return code == 3 || code == 6 ? 1 : 0;
        }
    return -1;
}

int multiplexTitle(const DvdJobEntry& entry, const std::string& path, JobReporter& reporter) {
    MuxInput input;
    input.output = path;
    input.streams.push_back(fileStream(StreamKindVideo, entry.file, true));
    for (const DvdJobAudio& audio : entry.audio) {
        if (audio.kind == 1)
            input.streams.push_back(fileStream(StreamKindMpegAudio, audio.file, false));
        else if (audio.kind == 2)
            input.streams.push_back(fileStream(StreamKindLpcm, audio.file, false));
        else if (audio.kind == 3)
            input.streams.push_back(fileStream(StreamKindAc3, audio.file, true));
    }
    for (const DvdJobSubpicture& sub : entry.subpictures)
        input.streams.push_back(fileStream(StreamKindSubpicture, sub.file, true));
    return runMux(input, reporter);
}

int32_t multiplexDvd(DvdAuthoringJob& job, DvdMuxResult& result) {
    JobReporter reporter(job);
    LogCallback& log = reporter.log;
    for (const auto* list : {&job.menus, &job.titles})
        for (const DvdJobEntry& entry : *list)
            if (!fileExists(entry.file)) {
                log << "File \"" << entry.file << "\" was not found." << logError;
                return DvdMissingInput;
            }
    if (job.titles.empty()) {
        log << "the job has no title" << logError;
        return DvdFailed;
    }
    // Button j plays title j: a button without its title would lead nowhere.
    if (!job.menus.empty() && job.buttons.size() > job.titles.size()) {
        log << "the menu has " << job.buttons.size() << " buttons for " << job.titles.size() << " titles" << logError;
        return DvdFailed;
    }
    // Drops paths from an earlier run. The returns above leave the caller's result as it was.
    result = {};

    // A disc never mixes TV systems: the first title's video decides, and every other video must agree.
    const int tv = probeTvSystem(job.titles[0].file);
    for (const auto* list : {&job.menus, &job.titles})
        for (const DvdJobEntry& entry : *list) {
            const int other = probeTvSystem(entry.file);
            // A video whose system is unknown (-1) is not rejected, and with an unknown first
            // title nothing is compared.
            if (tv >= 0 && other >= 0 && other != tv) {
                log << "\"" << entry.file << "\" is " << (other ? "PAL" : "NTSC") << " video, the disc's first title "
                    << (tv ? "PAL" : "NTSC") << logError;
                return DvdFailed;
            }
        }
    std::error_code error;
    std::filesystem::create_directories(job.workDir, error);
    if (!std::filesystem::is_directory(job.workDir, error)) {
        log << "could not create the work folder \"" << job.workDir << "\"" << logError;
        return DvdFailed;
    }
    // An unknown system gets the same still as PAL.
    const std::span<const uint8_t> still = vmgStill(tv == 0 ? 0 : 1);
    result.vmgvob = job.workDir + "/video_ts.vob";
    MuxInput vmg;
    vmg.output = result.vmgvob;
    StreamDescription stillStream;
    stillStream.kind = StreamKindVideo;
    stillStream.data = still.data();
    stillStream.size = int32_t(still.size());
    stillStream.start = kStreamStart;
    vmg.streams.push_back(stillStream);
    if (reporter.stopped())
        return DvdStopped;
    const int vmgPacks = runMux(vmg, reporter);
    // Tested before the general failure check, so that a stop is not logged as an error.
    if (vmgPacks == MuxContext::kStopped)
        return DvdStopped;
    if (vmgPacks <= 0) {
        log << "could not write the VMG menu \"" << result.vmgvob << "\"" << logError;
        return DvdFailed;
    }

    if (!job.menus.empty())
        log << "creating menu" << logInfo;
    // One buffer serves all menus. The stream only points into it, so it must stay unchanged until
    // runMux returns; the next round then rebuilds it from the same buttons.
    std::vector<uint8_t> highlight(kSubpictureBufferSize);
    for (size_t i = 0; i < job.menus.size(); ++i) {
        if (reporter.stopped())
            return DvdStopped;
        const int size = buildHighlightSubpicture(highlight.data(), int(highlight.size()), job.buttons, log);
        MuxInput menu;
        menu.output = job.workDir + "/menu" + std::to_string(i) + ".vob";
        menu.streams.push_back(fileStream(StreamKindVideo, job.menus[i].file, false));
        StreamDescription sub;
        sub.kind = StreamKindSubpicture;
        sub.data = highlight.data();
        sub.size = size;
        sub.start = kHighlightStart;
        menu.streams.push_back(sub);
        // Listed before it is written, so the result is only complete when the stage returns
        // DvdOk.
        result.menu.push_back(menu.output);
        log << "menu: " << menu.output << logDebug;
        const int packs = runMux(menu, reporter);
        if (packs == MuxContext::kStopped)
            return DvdStopped;
        if (packs <= 0) {
            log << "could not multiplex the menu \"" << job.menus[i].file << "\"" << logError;
            return DvdFailed;
        }
    }

    if (job.log)
        job.log(job.user, LogLevelInfo, "creating movie");
    for (size_t i = 0; i < job.titles.size(); ++i) {
        if (reporter.stopped())
            return DvdStopped;
        const DvdJobEntry& entry = job.titles[i];
        if (entry.kind == DvdJobEntry::kReadyProgramStream) {
            // Read only: the authoring stage patches its navigation packs in the copy it writes.
            result.title.push_back(entry.file);
            continue;
        }
        // The number is the title's index in the job, with ready streams counted: if title 0 is
        // ready, title 1 becomes track1.vob. The result keeps the job's order, on which the
        // buttons rely.
        const std::string path = job.workDir + "/track" + std::to_string(i) + ".vob";
        result.title.push_back(path);
        log << "title: " << path << logDebug;
        const int packs = multiplexTitle(entry, path, reporter);
        if (packs == MuxContext::kStopped)
            return DvdStopped;
        if (packs <= 0) {
            log << "could not multiplex the title \"" << entry.file << "\"" << logError;
            return DvdFailed;
        }
    }
    return reporter.stopped() ? DvdStopped : DvdOk;
}

} // namespace mpdx
