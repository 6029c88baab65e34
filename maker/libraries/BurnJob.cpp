#include "maker/libraries/BurnJob.h"

#include "maker/libraries/BurnTexts.h"

#include "maker/libraries/CueImage.h"
#include "maker/libraries/LibburnWriter.h"

#include "foundation/OutputFile.h"

#include <libburn/libburn.h>
#include <libisofs/libisofs.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string_view>
#include <thread>
#include <cstdio>

namespace maker {
namespace {

namespace fs = std::filesystem;

constexpr uint64_t FourGiB = 4ull << 30;

bool StartLibisofs() {
    static std::once_flag once;
    static bool started = false;
    std::call_once(once, [] {
        started = iso_init() == 1;
        if (started)
            iso_set_msgs_severities(const_cast<char*>("NEVER"), const_cast<char*>("NEVER"),
                                    const_cast<char*>("libisofs: "));
    });
    return started;
}

BurnResult BurnIso(const BurnRequest& request, iBurnObserver& observer) {
    std::error_code error;
    if (!fs::is_regular_file(request.file, error)) {
        observer.Status(BurnText(IDS_BURN_CANNOT_OPEN_IMAGE, "Cannot open the image %s", {request.file}));
        return BurnFailed;
    }
    burn::burn_source* source = burn::burn_file_source_new(request.file.c_str(), nullptr);
    if (!source) {
        observer.Status(BurnText(IDS_BURN_CANNOT_READ_IMAGE, "Cannot read the image %s", {request.file}));
        return BurnFailed;
    }
    return WriteDataTrack(request.device, source, observer);
}

// Asks the observer about Cancel at most every 20 ms while a data disc's folders are read, which may
// take long for large trees. libisofs's callback for each file added carries no user data: the poll is
// reached through one pointer, which one folder walk at a time holds.
class CancelPoll {
public:
    explicit CancelPoll(iBurnObserver& observer) : hold(Lock()), observer(observer) { current = this; }
    ~CancelPoll() { current = nullptr; }
    CancelPoll(const CancelPoll&) = delete;
    CancelPoll& operator=(const CancelPoll&) = delete;
    bool Cancelled() {
        const auto now = std::chrono::steady_clock::now();
        if (!cancelled && now - asked >= std::chrono::milliseconds(20)) {
            asked = now;
            cancelled = observer.CancelRequested();
        }
        return cancelled;
    }
    // libisofs's report for each file a recursive addition adds: a negative answer ends the addition.
    static int OnFileAdded(IsoImage*, IsoFileSource*) { return current && current->Cancelled() ? -1 : 1; }

private:
    static std::mutex& Lock() {
        static std::mutex lock;
        return lock;
    }
    std::unique_lock<std::mutex> hold; // one folder walk at a time owns `current`
    iBurnObserver& observer;
    std::chrono::steady_clock::time_point asked{};
    bool cancelled = false;
    static CancelPoll* current;
};
CancelPoll* CancelPoll::current = nullptr;

// The largest file under a path (the path itself when it is a file); false when something cannot be read
// or the user cancelled.
bool LargestFile(const std::string& path, uintmax_t& largest, CancelPoll& poll) {
    std::error_code error;
    if (fs::is_regular_file(path, error)) {
        largest = std::max(largest, fs::file_size(path, error));
        return !error;
    }
    if (!fs::is_directory(path, error))
        return false;
    for (fs::recursive_directory_iterator it(path, error), end; !error && it != end; it.increment(error))
        if (poll.Cancelled())
            return false;
        else if (it->is_regular_file(error))
            largest = std::max(largest, it->file_size(error));
    return !error;
}

// An ISO 9660 image with Joliet and Rock Ridge names holding the listed files and folders (with all they
// hold) in its root; level 3 (files in several extents) when one of them reaches 4 GiB.
BurnResult BurnFiles(const BurnRequest& request, iBurnObserver& observer) {
    if (!StartLibisofs()) {
        observer.Status(BurnText(IDS_BURN_WRITER_NOT_STARTED, "The image writer cannot be started"));
        return BurnFailed;
    }
    if (request.files.empty()) {
        observer.Status(BurnText(IDS_BURN_NO_FILES, "No files to write"));
        return BurnFailed;
    }
    IsoImage* image = nullptr;
    if (iso_image_new("TALVIX", &image) != 1) {
        observer.Status(BurnText(IDS_BURN_CANNOT_MAKE_IMAGE, "Cannot make the disc image"));
        return BurnFailed;
    }
    CancelPoll poll(observer);
    iso_tree_set_report_callback(image, CancelPoll::OnFileAdded);
    uintmax_t largest = 0;
    for (const std::string& file : request.files) {
        if (!LargestFile(file, largest, poll) || poll.Cancelled()) {
            iso_image_unref(image);
            if (poll.Cancelled())
                return BurnCancelled;
            observer.Status(BurnText(IDS_BURN_CANNOT_READ_FILE, "Cannot read %s", {file}));
            return BurnFailed;
        }
        const std::string name = fs::path(file).filename().string();
        IsoDir* root = iso_image_get_root(image);
        int added = 0;
        if (fs::is_directory(file)) {
            IsoDir* folder = nullptr;
            added = iso_tree_add_new_dir(root, name.c_str(), &folder);
            if (added >= 0)
                added = iso_tree_add_dir_rec(image, folder, file.c_str());
        } else {
            added = iso_tree_add_new_node(image, root, name.c_str(), file.c_str(), nullptr);
        }
        if (added < 0 && poll.Cancelled()) {
            iso_image_unref(image);
            return BurnCancelled;
        }
        if (added < 0) {
            observer.Status(
                BurnText(IDS_BURN_CANNOT_ADD_FILE, "Cannot put %s on the disc: %s", {file, iso_error_to_msg(added)}));
            iso_image_unref(image);
            return BurnFailed;
        }
    }
    const bool large = largest >= FourGiB;
    IsoWriteOpts* options = nullptr;
    iso_write_opts_new(&options, 0);
    iso_write_opts_set_iso_level(options, large ? 3 : 2);
    iso_write_opts_set_rockridge(options, 1);
    iso_write_opts_set_joliet(options, 1);
    ::burn_source* source = nullptr;
    const int made = iso_image_create_burn_source(image, options, &source);
    iso_write_opts_free(options);
    iso_image_unref(image);
    if (made < 0) {
        observer.Status(
            BurnText(IDS_BURN_CANNOT_MAKE_IMAGE_CAUSE, "Cannot make the disc image: %s", {iso_error_to_msg(made)}));
        return BurnFailed;
    }
    return WriteDataTrack(request.device, source, observer);
}

// A pseudo-drive is written here; a real burner through cdrdao, which reports "Wrote <n> of <total> MB ..."
// as it writes.
BurnResult BurnCue(const BurnRequest& request, iBurnObserver& observer, iProcessRunner& runner,
                   const std::string& finalDisc) {
    std::error_code error;
    if (!fs::is_regular_file(request.file, error)) {
        observer.Status(BurnText(IDS_BURN_CANNOT_OPEN_CUE, "Cannot open the cue sheet %s", {request.file}));
        return BurnFailed;
    }
    if (request.device.empty()) {
        observer.Status(BurnText(IDS_BURN_NO_BURNER, "No burner chosen"));
        return BurnFailed;
    }
    // A file standing for the disc takes the disc's raw sectors; cdrdao writes to real burners only.
    if (request.device.rfind("stdio:", 0) == 0)
        return WriteCueImage(request.file, request.device.substr(6), observer, finalDisc);
    bool cancelled = false;
    std::string last;
    observer.Status(BurnText(IDS_BURN_WRITING, "Writing..."));
    const auto goOn = [&] {
        cancelled = cancelled || observer.CancelRequested();
        return !cancelled;
    };
    const int status = runner.RunWatched(
        CdrdaoArguments(request.device, request.file),
        [&](const std::string& line) {
            const size_t at = line.find("Wrote ");
            int done = 0, total = 0;
            if (at != std::string::npos && std::sscanf(line.c_str() + at, "Wrote %d of %d MB", &done, &total) == 2)
                observer.Progress(done, total);
            else
                last = line;
            return goOn();
        },
        goOn);
    if (cancelled)
        return BurnCancelled;
    if (status == 0)
        return BurnSucceeded;
    observer.Status(status == -1 ? BurnText(IDS_BURN_CDRDAO_NOT_STARTED, "cdrdao cannot be started")
                                 : BurnText(IDS_BURN_CDRDAO_FAILED, "cdrdao failed: %s", {last}));
    return BurnFailed;
}

} // namespace

// cdrdao takes no "--": a cue file whose name starts with a dash is named through its folder instead.
std::vector<std::string> CdrdaoArguments(const std::string& device, const std::string& cueFile) {
    return {"cdrdao", "write", "--device", device, "-n", cueFile.starts_with('-') ? "./" + cueFile : cueFile};
}

namespace {
// Remembers the last step the job reported: a failure's cause, repeated in the job's last line. The
// temporary name a file standing for the disc is written under is told as the file's own name.
class CauseObserver : public iBurnObserver {
public:
    explicit CauseObserver(iBurnObserver& inner) : inner(inner) {}
    void Status(const std::string& text) override {
        last = text;
        for (size_t at = 0; !temporary.empty() && (at = last.find(temporary, at)) != std::string::npos;
             at += shownAs.size())
            last.replace(at, temporary.size(), shownAs);
        inner.Status(last);
    }
    void Progress(int done, int total) override { inner.Progress(done, total); }
    bool CancelRequested() override { return inner.CancelRequested(); }
    std::string last, temporary, shownAs;

private:
    iBurnObserver& inner;
};

constexpr std::string_view kPseudoDrive = "stdio:";

// A file standing for the disc is written under a temporary name beside it and takes its place only
// when the burn succeeds: a stopped or failed burn leaves the file that was there, and nothing
// half-written under its name. A device named that way is written in place. False when no temporary
// file can be made there (said why).
bool WriteBesidePseudoDrive(BurnRequest& job, PendingOutput& disc, CauseObserver& observer) {
    if (!job.device.starts_with(kPseudoDrive))
        return true;
    const std::string file = job.device.substr(kPseudoDrive.size());
    DWORD error = 0;
    if (file.empty() || !disc.Begin(file.c_str(), error)) {
        observer.Status(static_cast<LPCSTR>(WithSystemError(
            BurnText(IDS_BURN_CANNOT_OPEN_BURNER, "Cannot open the burner %s", {job.device}).c_str(), error)));
        return false;
    }
    observer.temporary = static_cast<LPCSTR>(disc.Temporary());
    observer.shownAs = file;
    job.device = std::string(kPseudoDrive) + observer.temporary;
    return true;
}
} // namespace

BurnResult RunBurnJob(const BurnRequest& request, iBurnObserver& outer, iProcessRunner& runner) {
    CauseObserver observer(outer);
    BurnRequest job = request;
    PendingOutput disc;
    const std::string finalDisc =
        request.device.starts_with(kPseudoDrive) ? request.device.substr(kPseudoDrive.size()) : std::string();
    BurnResult result = BurnFailed;
    if (request.mode == BurnCueImage) {
        if (WriteBesidePseudoDrive(job, disc, observer))
            result = BurnCue(job, observer, runner, finalDisc);
    } else if (request.mode != BurnIsoImage && request.mode != BurnDataDisc) {
        observer.Status(BurnText(IDS_BURN_UNKNOWN_MODE, "Unknown burn mode %s", {std::to_string(request.mode)}));
    } else if (!StartLibburn()) {
        observer.Status(BurnText(IDS_BURN_ENGINE_NOT_STARTED, "The burning engine cannot be started"));
    } else if (request.device.empty()) {
        observer.Status(BurnText(IDS_BURN_NO_BURNER, "No burner chosen"));
    } else if (WriteBesidePseudoDrive(job, disc, observer)) {
        result = request.mode == BurnIsoImage ? BurnIso(job, observer) : BurnFiles(job, observer);
    }
    if (DWORD error = 0; result == BurnSucceeded && !disc.Temporary().IsEmpty() && !disc.Commit(error)) {
        const std::string what =
            BurnText(IDS_BURN_DISC_NOT_PLACED, "The disc file %s cannot be put in place", {finalDisc});
        observer.Status(static_cast<LPCSTR>(WithSystemError(what.c_str(), error)));
        result = BurnFailed;
    }
    disc.Abandon();
    if (result == BurnFailed)
        observer.Status(observer.last.empty() || observer.last == BurnText(IDS_BURN_WRITING, "Writing...")
                            ? BurnText(IDS_BURN_FAILED, "Burn failed")
                            : BurnText(IDS_BURN_FAILED_CAUSE, "Burn failed: %s", {observer.last}));
    else
        observer.Status(result == BurnSucceeded ? BurnText(IDS_BURN_FINISHED, "Burn finished")
                                                : BurnText(IDS_BURN_CANCELLED, "Burn cancelled"));
    return result;
}

std::vector<BurnDrive> ListBurnDrives() {
    std::vector<BurnDrive> drives;
    if (!StartLibburn())
        return drives;
    // The scan runs on a thread of the library, which writes both results when it is done: it must be
    // asked again until it answers, or it writes into a frame that has already returned.
    burn::burn_drive_info* info = nullptr;
    unsigned count = 0;
    int scanned = 0;
    while ((scanned = burn::burn_drive_scan(&info, &count)) == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (scanned < 0)
        return drives;
    for (unsigned i = 0; i < count; ++i) {
        BurnDrive d;
        char address[BURN_DRIVE_ADR_LEN];
        if (burn::burn_drive_get_adr(&info[i], address) > 0)
            d.address = address;
        d.writeCdr = info[i].write_cdr;
        d.writeCdrw = info[i].write_cdrw;
        d.writeDvdr = info[i].write_dvdr;
        d.writeDvdram = info[i].write_dvdram;
        int n = 0, profiles[64];
        char current[64];
        if (burn::burn_drive_get_all_profiles(info[i].drive, &n, profiles, current) == 1)
            for (int p = 0; p < n; ++p) {
                d.writeDvdPlusR |= profiles[p] == 0x1B || profiles[p] == 0x2B;
                d.writeDvdPlusRw |= profiles[p] == 0x1A;
            }
        drives.push_back(d);
    }
    burn::burn_drive_info_free(info);
    return drives;
}

std::string BurnEngineVersion() {
    int major = 0, minor = 0, micro = 0;
    burn::burn_version(&major, &minor, &micro);
    return "libburn " + std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(micro);
}

} // namespace maker
