// The second stage of the authoring job: scans the VOBs of the mux stage, builds the information files
// and writes the VIDEO_TS file set, patching every navigation pack in the copy it writes (the VOBs it
// reads, the user's ready program streams among them, are never written).
#include "dvd/DvdAuthoringJob.h"
#include "dvd/DvdFiles.h"
#include "dvd/DvdLimits.h"
#include "dvd/IfoBuilders.h"
#include "dvd/JobReporter.h"
#include "dvd/MenuHighlight.h"
#include "dvd/NavPackPatcher.h"
#include "dvd/VobScanner.h"
#include "mpeg/File.h"
#include "mpeg/SplitFileWriter.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <system_error>

namespace mpdx {

namespace {

constexpr size_t kMaxInformationFile = 300000;
constexpr int kCopyBlock = 0x32000; // 100 sectors

// One scanned file of a VOB set: where its sectors and navigation records begin in the set.
struct ScannedFile {
    std::string path;
    int32_t firstSector = 0;
    int32_t sectors = 0;
    size_t firstNav = 0;
    size_t navs = 0;
};

namespace fs = std::filesystem;

bool exists(const std::string& path) {
    std::error_code error;
    return fs::exists(path, error);
}

class Author {
public:
    Author(DvdAuthoringJob& job, const DvdMuxResult& result) : job_(job), result_(result), reporter_(job), log_(reporter_.log) {}

    int32_t run();

private:
    bool scanSet(VobScanner& scanner, const std::vector<std::string>& paths, std::vector<ScannedFile>& files,
                 const char* what);
    using Sink = std::function<bool(const uint8_t*, int)>;
    bool copyPatched(const ScannedFile& file, const VobScanner& scanner, const HighlightInfo& highlight,
                     const Sink& sink, bool reportPercent);
    bool writeFile(const std::string& path, const std::vector<ScannedFile>& files, const VobScanner& scanner,
                   const HighlightInfo& highlight);
    int32_t fail() { return reporter_.stopped() ? DvdStopped : DvdFailed; }
    VobScanner::Progress scanProgress() {
        if (!job_.progress)
            return {};
        return [this](int64_t done, int64_t total) { return reporter_.progress(done, total) ? 1 : 0; };
    }

    DvdAuthoringJob& job_;
    const DvdMuxResult& result_;
    JobReporter reporter_;
    LogCallback& log_;
};

bool Author::scanSet(VobScanner& scanner, const std::vector<std::string>& paths, std::vector<ScannedFile>& files,
                     const char* what) {
    for (size_t i = 0; i < paths.size(); ++i) {
        ScannedFile f;
        f.path = paths[i];
        f.firstSector = scanner.pcnt;
        f.firstNav = scanner.npacklist.size();
        File in(f.path.c_str(), FileMode::Read, FileShare::Read);
        if (!in.isOpen()) {
            log_ << "cannot open the " << what << " \"" << f.path << "\"" << logError;
            return false;
        }
        const int got = scanner.scan(in, i + 1 == paths.size());
        if (got == VobScanner::kStopped)
            return false;
        if (got == VobScanner::kEmpty) {
            log_ << "the " << what << " \"" << f.path << "\" is empty" << logError;
            return false;
        }
        if (got < 0) {
            log_ << "the " << what << " \"" << f.path << "\" is no DVD program stream" << logError;
            return false;
        }
        f.sectors = scanner.pcnt - f.firstSector;
        f.navs = scanner.npacklist.size() - f.firstNav;
        if (f.navs == 0 || scanner.npacklist[f.firstNav].lbn != f.firstSector) {
            log_ << "the " << what << " \"" << f.path << "\" does not start with a navigation pack" << logError;
            return false;
        }
        log_ << "nvtstart = " << f.firstNav << ", nvtn = " << f.navs << logDebug;
        files.push_back(f);
    }
    return true;
}

bool Author::copyPatched(const ScannedFile& file, const VobScanner& scanner, const HighlightInfo& highlight,
                         const Sink& sink, bool reportPercent) {
    File in(file.path.c_str(), FileMode::Read, FileShare::Read);
    if (!in.isOpen()) {
        log_ << "cannot open \"" << file.path << "\"" << logError;
        return false;
    }
    std::vector<uint8_t> block(kCopyBlock);
    size_t nav = file.firstNav;
    const size_t navEnd = file.firstNav + file.navs;
    int32_t sector = file.firstSector;
    const int32_t end = file.firstSector + file.sectors;
    while (sector < end) {
        const int want = std::min(kCopyBlock / 2048, end - sector) * 2048;
        if (in.read(block.data(), want) != want) {
            log_ << "reading \"" << file.path << "\" failed" << logError;
            return false;
        }
        for (int at = 0; at < want; at += 2048, ++sector) {
            if (nav < navEnd && scanner.npacklist[nav].lbn == sector) {
                if (!patchNavPack(block.data() + at, scanner, nav, highlight)) {
                    log_ << "sector " << sector - file.firstSector << " of \"" << file.path
                         << "\" is no longer a navigation pack" << logError;
                    return false;
                }
                ++nav;
            }
        }
        if (!sink(block.data(), want)) {
            log_ << "writing the copy of \"" << file.path << "\" failed" << logError;
            return false;
        }
        if (reportPercent && reporter_.progress((sector - file.firstSector) * int64_t(100) / file.sectors, 100))
            return false;
    }
    if (!in.atEnd()) {
        log_ << "\"" << file.path << "\" changed while it was authored" << logError;
        return false;
    }
    return true;
}

bool Author::writeFile(const std::string& path, const std::vector<ScannedFile>& files, const VobScanner& scanner,
                       const HighlightInfo& highlight) {
    File out(path.c_str(), FileMode::Create, FileShare::Read);
    if (!out.isOpen()) {
        log_ << "cannot create \"" << path << "\"" << logError;
        return false;
    }
    const Sink sink = [&out](const uint8_t* bytes, int n) { return out.write(bytes, n) == n; };
    for (const ScannedFile& f : files)
        if (!copyPatched(f, scanner, highlight, sink, false))
            return false;
    if (!out.close()) {
        log_ << "writing \"" << path << "\" failed" << logError;
        return false;
    }
    log_ << path << " copied." << logInfo;
    return true;
}

int32_t Author::run() {
    reporter_.progress(0, 100);
    std::string vtsdir = job_.volumeDir + "/VIDEO_TS";
    log_ << "vmgvob = " << result_.vmgvob << logDebug;
    for (size_t i = 0; i < result_.menu.size(); ++i)
        log_ << "menu[" << i << "] = " << result_.menu[i] << logDebug;
    for (size_t i = 0; i < result_.title.size(); ++i)
        log_ << "title[" << i << "] = " << result_.title[i] << logDebug;
    log_ << "vtsdir is \"" << vtsdir << "\"." << logDebug;
    if (result_.title.empty()) {
        log_ << "there is no title to author" << logError;
        return DvdFailed;
    }
    if (exists(vtsdir)) {
        std::string volume;
        for (int n = 1;; ++n) {
            volume = job_.volumeDir + std::to_string(n);
            if (!exists(volume + "/VIDEO_TS"))
                break;
        }
        log_ << "a file named \"" << vtsdir << "\" exists, using \"" << volume << "/VIDEO_TS\" instead." << logInfo;
        job_.volumeDir = volume;
        vtsdir = volume + "/VIDEO_TS";
    }
    std::error_code error;
    fs::create_directories(vtsdir, error);
    if (error || !fs::is_directory(vtsdir, error)) {
        log_ << "could not create video_ts directory \"" << vtsdir << "\"." << logError;
        return DvdFailed;
    }

    VobScanner vmgScan(reporter_.logFunction(), scanProgress());
    VobScanner menuScan(reporter_.logFunction(), scanProgress());
    VobScanner titleScan(reporter_.logFunction(), scanProgress());
    std::vector<ScannedFile> vmgFiles, menuFiles, titleFiles;
    if (!scanSet(vmgScan, {result_.vmgvob}, vmgFiles, "VMG menu"))
        return fail();
    if (!result_.menu.empty())
        log_ << "creating menu" << logInfo;
    if (!scanSet(menuScan, result_.menu, menuFiles, "menu"))
        return fail();
    if (job_.log)
        job_.log(job_.user, LogLevelInfo, "creating movie");
    if (!scanSet(titleScan, result_.title, titleFiles, "title"))
        return fail();
    dumpPackList(log_, titleScan.npacklist);

    std::vector<uint8_t> vmgIfo, vtsIfo;
    std::string why;
    const bool hasMenus = !menuFiles.empty();
    if (!buildVmgIfo(vmgIfo, kMaxInformationFile, vmgScan, titleScan, hasMenus, why) ||
        !buildVtsIfo(vtsIfo, kMaxInformationFile, menuScan, titleScan, why)) {
        log_ << "the information files cannot be written: " << why << logError;
        return DvdFailed;
    }

    const HighlightInfo none;
    HighlightInfo menus;
    if (!job_.buttons.empty() && job_.buttons.size() <= kMaxMenuButtons)
        menus = menuHighlight(job_.buttons);

    if (writeInformationFiles(vtsdir, "VIDEO_TS", vmgIfo) != 0) {
        log_ << "could not write " << vtsdir << "/VIDEO_TS.IFO" << logError;
        return DvdFailed;
    }
    log_ << "wrote " << vtsdir << "/VIDEO_TS.IFO." << logInfo;
    if (!writeFile(vtsdir + "/VIDEO_TS.VOB", vmgFiles, vmgScan, none))
        return fail();
    log_ << "wrote " << vtsdir << "/VIDEO_TS.BUP." << logInfo;
    if (writeInformationFiles(vtsdir, "VTS_01_0", vtsIfo) != 0) {
        log_ << "could not write " << vtsdir << "/VTS_01_0.IFO" << logError;
        return DvdFailed;
    }
    log_ << vtsdir << "/VTS_01_0.IFO copied." << logInfo;
    if (hasMenus && !writeFile(vtsdir + "/VTS_01_0.VOB", menuFiles, menuScan, menus))
        return fail();
    if (!hasMenus)
        log_ << vtsdir << "/VTS_01_0.VOB copied." << logInfo;

    std::vector<std::string> parts;
    for (int n = 1; n <= kMaxVobParts; ++n)
        parts.push_back(vtsdir + "/VTS_01_" + std::to_string(n) + ".VOB");
    SplitFileWriter writer(parts, kVobPartLimit);
    if (int64_t(titleScan.pcnt) * 2048 > writer.capacity()) {
        log_ << "the titles take " << int64_t(titleScan.pcnt) * 2048 << " bytes, more than a title set holds ("
             << writer.capacity() << ")" << logError;
        writer.close();
        std::error_code ignored;
        fs::remove(parts[0], ignored);
        return DvdFailed;
    }
    const Sink sink = [&writer](const uint8_t* bytes, int n) { return writer.write(bytes, n) == n; };
    for (const ScannedFile& f : titleFiles) {
        log_ << "scan file \"" << f.path << "\" from " << f.firstNav << ", size = " << f.navs << logDebug;
        if (!copyPatched(f, titleScan, none, sink, true)) {
            writer.close();
            return fail();
        }
    }
    writer.close();
    if (writer.totalWritten() != int64_t(titleScan.pcnt) * 2048) {
        log_ << "writing the title VOBs failed" << logError;
        return DvdFailed;
    }
    log_ << vtsdir << "/VTS_01_1.VOB copied." << logInfo;
    log_ << vtsdir << "/VTS_01_0.BUP copied." << logInfo;
    log_ << "finished." << logInfo;
    reporter_.progress(100, 100);
    return reporter_.stopped() ? DvdStopped : DvdOk;
}

} // namespace

int32_t authorDvd(DvdAuthoringJob& job, const DvdMuxResult& result) {
    Author author(job, result);
    return author.run();
}

} // namespace mpdx
