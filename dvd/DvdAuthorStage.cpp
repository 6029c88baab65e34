// The second stage of the authoring job: scans the VOBs of the mux stage while copying them into the
// VIDEO_TS file set, builds the information files, then patches every navigation pack in the copies (the
// VOBs it reads, the user's ready program streams among them, are never written).
#include "dvd/DvdAuthoringJob.h"
#include "dvd/DvdFiles.h"
#include "dvd/DvdLimits.h"
#include "dvd/IfoBuilders.h"
#include "dvd/JobReporter.h"
#include "dvd/MenuHighlight.h"
#include "dvd/NavPackPatcher.h"
#include "dvd/VobScanner.h"
#include "foundation/OutputFile.h"
#include "mpeg/File.h"
#include "mpeg/SplitFileWriter.h"
#include "platform/win32/Kernel.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <utility>
#include <system_error>

namespace mpdx {

namespace {

constexpr size_t kMaxInformationFile = 300000;

namespace fs = std::filesystem;

// A query that fails, for instance for lack of access, sets the error code instead of throwing and
// counts as "does not exist".
bool exists(const std::string& path) {
    std::error_code error;
    return fs::exists(path, error);
}

// Runs one authoring job from start to end. It keeps references to the caller's job and mux
// result, so both must outlive it, and it can change the job: run() may replace its volume folder.
class Author {
public:
    Author(DvdAuthoringJob& job, const DvdMuxResult& result)
        : job_(job), result_(result), reporter_(job), log_(reporter_.log) {}

    int32_t run();

private:
    bool scanSet(VobScanner& scanner, const std::vector<std::string>& paths, const char* what,
                 const VobScanner::Copy& copy);
    bool patchInPlace(const std::vector<std::string>& parts, int64_t limit, const VobScanner& scanner,
                      const HighlightInfo& highlight);
    // Tells a stop from a failure after scanSet, which returns false for both. The reporter
    // remembers the stop, so no separate result has to be carried up.
    int32_t fail() { return reporter_.stopped() ? DvdStopped : DvdFailed; }
    // Without a progress callback the scanners get an empty function. Otherwise the function holds
    // this object's address, so it must not be called after the Author is gone.
    VobScanner::Progress scanProgress() {
        if (!job_.progress)
            return {};
        return [this](int64_t done, int64_t total) { return reporter_.progress(done, total) ? 1 : 0; };
    }

    DvdAuthoringJob& job_;
    const DvdMuxResult& result_;
    JobReporter reporter_;
    // Refers to the log inside reporter_, so reporter_ has to stay declared before it: members are
    // initialised in the order of declaration.
    LogCallback& log_;
};

// Scans the files of one VOB set in order and copies each, as it is scanned, to the set's VOB file(s).
bool Author::scanSet(VobScanner& scanner, const std::vector<std::string>& paths, const char* what,
                     const VobScanner::Copy& copy) {
    for (size_t i = 0; i < paths.size(); ++i) {
        const std::string& path = paths[i];
        // The scanner counts sectors and collects navigation packs across the whole set, so the
        // values before the scan mark where this file begins in the set.
        const int32_t firstSector = scanner.pcnt;
        const size_t firstNav = scanner.npacklist.size();
        File in(path.c_str(), FileMode::Read, FileShare::Read);
        if (!in.isOpen()) {
            log_ << "cannot open the " << what << " \"" << path << "\"" << logError;
            return false;
        }
        // Only the last file of the set is announced as the last one; the scanner's state carries
        // on into the next file otherwise.
        const int got = scanner.scan(in, i + 1 == paths.size(), copy);
        // A stop writes no error line; fail() later turns it into DvdStopped.
        if (got == VobScanner::kStopped)
            return false;
        if (got == VobScanner::kEmpty) {
            log_ << "the " << what << " \"" << path << "\" is empty" << logError;
            return false;
        }
        if (got == VobScanner::kCopyFailed) {
            log_ << "writing the copy of \"" << path << "\" failed" << logError;
            return false;
        }
        // Takes the negative results that the named cases above have not already handled.
        if (got < 0) {
            log_ << "the " << what << " \"" << path << "\" is no DVD program stream" << logError;
            return false;
        }
        const size_t navs = scanner.npacklist.size() - firstNav;
        // The count is tested first because without a new pack npacklist[firstNav] would lie past
        // the end. The sector is relative to the set: if the first file has 1000 sectors, the
        // second one's first navigation pack must be at sector 1000.
        if (navs == 0 || scanner.npacklist[firstNav].lbn != firstSector) {
            log_ << "the " << what << " \"" << path << "\" does not start with a navigation pack" << logError;
            return false;
        }
        log_ << "scan file \"" << path << "\", title " << i << " from " << firstNav << ", size = " << navs << logDebug;
    }
    return true;
}

// Rewrites every navigation pack of a VOB set in its copy: parts of at most limit bytes (<= 0: one file).
bool Author::patchInPlace(const std::vector<std::string>& parts, int64_t limit, const VobScanner& scanner,
                          const HighlightInfo& highlight) {
    // Files are opened when the first pack in them is reached. The title set passes nine names
    // even when it fills fewer parts, and those that hold no pack are left alone.
    std::vector<File> files(parts.size());
    std::array<uint8_t, 2048> block;
    for (size_t idx = 0; idx < scanner.npacklist.size(); ++idx) {
        // Turns the sector in the set into a part and an offset in it. With parts of 524,287
        // sectors, sector 600,000 falls in part index 1 at sector 75,713, byte 155,060,224. The
        // limit is a whole number of sectors, so no pack straddles two parts. The multiplication
        // is done in 64 bits, since 32 would overflow from sector 1,048,576 on.
        int64_t offset = int64_t(scanner.npacklist[idx].lbn) * 2048;
        const size_t part = limit > 0 ? size_t(offset / limit) : 0;
        offset -= int64_t(part) * std::max<int64_t>(limit, 0);
        // A sector beyond the last named part gives no file and is reported below as a failure,
        // under the last part's name.
        File* file = part < files.size() ? &files[part] : nullptr;
        if (file && !file->isOpen())
            file->open(parts[part].c_str(), FileMode::ReadWrite, FileShare::Read);
        // The pack is read whole, changed in memory and written back to the same place, so the
        // file keeps its size. A short read, a refused patch or a short write ends the work at
        // this pack.
        if (!file || file->readAt(offset, block.data(), 2048) != 2048 ||
            !patchNavPack(block.data(), scanner, idx, highlight) || file->writeAt(offset, block.data(), 2048) != 2048) {
            log_ << "patching the navigation pack at sector " << scanner.npacklist[idx].lbn << " of \""
                 << (file ? parts[part] : parts.back()) << "\" failed" << logError;
            return false;
        }
    }
    for (size_t i = 0; i < files.size(); ++i)
        if (files[i].isOpen() && !files[i].close()) {
            log_ << "writing \"" << parts[i] << "\" failed" << logError;
            return false;
        }
    return true;
}

// Works in a fixed order: check the titles, settle the folder, scan and copy the three sets, write
// the information files, patch the navigation packs. The last two steps need the finished scans,
// and patching needs the copies closed.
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
    // The title VOBs must fit the nine parts of a title set before anything is written.
    std::error_code error;
    int64_t titleBytes = 0;
    for (const std::string& title : result_.title)
        titleBytes += int64_t(fs::file_size(title, error)) * !error;
    // Nine parts of 1,073,739,776 bytes make 9,663,657,984 bytes; titles of exactly that size
    // still pass.
    if (titleBytes > kVobPartLimit * kMaxVobParts) {
        log_ << "the titles take " << titleBytes << " bytes, more than a title set holds ("
             << kVobPartLimit * kMaxVobParts << ")" << logError;
        return DvdFailed;
    }
    // An existing VIDEO_TS is not written into. The volume folder gets the first number whose own
    // VIDEO_TS is missing: "disc" becomes "disc1", then "disc2". A numbered folder that exists
    // without a VIDEO_TS is taken.
    if (exists(vtsdir)) {
        std::string volume;
        for (int n = 1;; ++n) {
            volume = job_.volumeDir + std::to_string(n);
            if (!exists(volume + "/VIDEO_TS"))
                break;
        }
        log_ << "a file named \"" << vtsdir << "\" exists, using \"" << volume << "/VIDEO_TS\" instead." << logInfo;
        // Changes the caller's job, so that masterImage, which reads the same field, finds the new
        // folder.
        job_.volumeDir = volume;
        vtsdir = volume + "/VIDEO_TS";
    }
    std::error_code made;
    fs::create_directories(vtsdir, made);
    // The directory test writes to the other error code, so the reason for a failed creation is
    // still in made for the message.
    if (made || !fs::is_directory(vtsdir, error)) {
        const std::string what = "could not create video_ts directory \"" + vtsdir + "\"";
        log_ << (LPCSTR)WithSystemError(what.c_str(), made ? tlx::win32::ErrorFromErrno(made.value()) : ERROR_SUCCESS)
             << logError;
        return DvdFailed;
    }
    // The set is unfinished until the caller's run is over; a start removes one whose run was killed.
    if (!MarkFolderUnfinished(job_.volumeDir.c_str()))
        log_ << "could not mark \"" << job_.volumeDir << "\" as unfinished" << logWarning;

    // One pass over every input: scan it and copy it into the file set.
    VobScanner vmgScan(reporter_.logFunction(), scanProgress());
    // Each set has its own scanner because sector numbers start again at 0 in each. Without menus
    // this one scans nothing, yet it is still handed to buildVtsIfo.
    VobScanner menuScan(reporter_.logFunction(), scanProgress());
    VobScanner titleScan(reporter_.logFunction(), scanProgress());
    const std::string vmgVob = vtsdir + "/VIDEO_TS.VOB", menuVob = vtsdir + "/VTS_01_0.VOB";
    const bool hasMenus = !result_.menu.empty();
    // The first pass writes the VMG menu, the second the title set's menu. Without menus the
    // second is skipped and no VTS_01_0.VOB is created.
    for (const bool menus : {false, true}) {
        if (menus && !hasMenus)
            continue;
        const std::string& path = menus ? menuVob : vmgVob;
        File out(path.c_str(), FileMode::Create, FileShare::Read);
        if (!out.isOpen()) {
            log_ << "cannot create \"" << path << "\"" << logError;
            return DvdFailed;
        }
        if (menus)
            log_ << "creating menu" << logInfo;
        // A short write makes the copy function return false, which scanSet reports as a failed
        // copy.
        const VobScanner::Copy copy = [&out](const uint8_t* bytes, int n) { return out.write(bytes, n) == n; };
        const bool scanned = menus ? scanSet(menuScan, result_.menu, "menu", copy)
                                   : scanSet(vmgScan, {result_.vmgvob}, "VMG menu", copy);
        if (!scanned)
            return fail();
        if (!out.close()) {
            log_ << "writing \"" << path << "\" failed" << logError;
            return DvdFailed;
        }
    }
    if (job_.log)
        job_.log(job_.user, LogLevelInfo, "creating movie");
    // All nine possible names are listed up front; patchInPlace later finds a part by its index in
    // this list.
    std::vector<std::string> parts;
    for (int n = 1; n <= kMaxVobParts; ++n)
        parts.push_back(vtsdir + "/VTS_01_" + std::to_string(n) + ".VOB");
    {
        // The block ends the writer's life before patchInPlace opens the same parts for reading
        // and writing.
        SplitFileWriter writer(parts, kVobPartLimit);
        const VobScanner::Copy copy = [&writer](const uint8_t* bytes, int n) { return writer.write(bytes, n) == n; };
        if (!scanSet(titleScan, result_.title, "title", copy))
            return fail();
        // Closing comes first, so its failure counts too. The byte total must then match the
        // sectors scanned, because the information files and the patches address the copy by those
        // sectors.
        if (!writer.close() || writer.totalWritten() != int64_t(titleScan.pcnt) * 2048) {
            log_ << "writing the title VOBs failed" << logError;
            return DvdFailed;
        }
    }
    dumpPackList(log_, titleScan.npacklist);

    std::vector<uint8_t> vmgIfo, vtsIfo;
    std::string why;
    // Both are built in memory before either is written, so a set that cannot be described leaves
    // no information file behind.
    if (!buildVmgIfo(vmgIfo, kMaxInformationFile, vmgScan, titleScan, hasMenus, why) ||
        !buildVtsIfo(vtsIfo, kMaxInformationFile, menuScan, titleScan, why)) {
        log_ << "the information files cannot be written: " << why << logError;
        return DvdFailed;
    }
    for (const auto& [stem, bytes] : {std::pair{"VIDEO_TS", &vmgIfo}, std::pair{"VTS_01_0", &vtsIfo}}) {
        if (writeInformationFiles(vtsdir, stem, *bytes) != 0) {
            log_ << "could not write " << vtsdir << "/" << stem << ".IFO and .BUP" << logError;
            return DvdFailed;
        }
        log_ << "wrote " << vtsdir << "/" << stem << ".IFO." << logInfo;
        log_ << "wrote " << vtsdir << "/" << stem << ".BUP." << logInfo;
    }

    // The navigation packs, now that every VOBU of every set is known.
    const HighlightInfo none;
    HighlightInfo menus;
    // With no buttons, or more than kMaxMenuButtons, the highlight keeps its default value and the
    // menus are patched like the sets without buttons.
    if (!job_.buttons.empty() && job_.buttons.size() <= kMaxMenuButtons)
        menus = menuHighlight(job_.buttons);
    // The limit 0 marks a set kept in a single file. The titles need the same limit that
    // SplitFileWriter was given, or the computed offsets would point into the wrong part.
    if (!patchInPlace({vmgVob}, 0, vmgScan, none) || (hasMenus && !patchInPlace({menuVob}, 0, menuScan, menus)) ||
        !patchInPlace(parts, kVobPartLimit, titleScan, none))
        return DvdFailed;
    log_ << vmgVob << " copied." << logInfo;
    log_ << menuVob << " copied." << logInfo;
    log_ << vtsdir << "/VTS_01_1.VOB copied." << logInfo;
    log_ << "finished." << logInfo;
    reporter_.progress(100, 100);
    // A stop requested as late as the final progress call still gives DvdStopped, although the
    // files are all written by then.
    return reporter_.stopped() ? DvdStopped : DvdOk;
}

} // namespace

int32_t authorDvd(DvdAuthoringJob& job, const DvdMuxResult& result) {
    Author author(job, result);
    return author.run();
}

} // namespace mpdx
