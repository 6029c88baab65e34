#include "maker/libraries/LibburnWriter.h"

#include "maker/libraries/BurnTexts.h"

#include <libburn/libburn.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>

using namespace burn;

namespace maker {
namespace {

// libburn's closing word on a failed write. The failed write's thread says it half a second after its
// drive went idle, so it may land among the next write's messages: it is left out, and a write's
// failure is known from its drive (burn_drive_wrote_well) instead.
constexpr int kBurnRunFailed = 0x0002010b;
constexpr const char* kBurnRunFailedText = "Burn run failed";

// libburn's messages of severity SORRY and above, queued by the library, as one text.
std::string LibburnComplaints() {
    std::string text;
    int code = 0, os = 0;
    char message[BURN_MSGS_MESSAGE_LEN], severity[80];
    while (burn_msgs_obtain(const_cast<char*>("SORRY"), &code, message, &os, severity) == 1) {
        if (code == kBurnRunFailed)
            continue;
        if (!text.empty())
            text += "; ";
        text += message;
    }
    return text;
}

// Cancelling: the source the track reads from starts failing, so the write ends as failed.
// (libburn's own drive cancel leaves later burns in the process writing nothing.)
struct CancellableSource {
    burn_source* inner;
    std::atomic<bool> cancelled{false};
};

int CancellableRead(burn_source* source, unsigned char* buffer, int size) {
    auto* c = static_cast<CancellableSource*>(source->data);
    if (c->cancelled.load())
        return -1;
    burn_source* inner = c->inner;
    return inner->read ? inner->read(inner, buffer, size) : inner->read_xt(inner, buffer, size);
}
off_t CancellableSize(burn_source* source) {
    burn_source* inner = static_cast<CancellableSource*>(source->data)->inner;
    return inner->get_size(inner);
}
int CancellableSetSize(burn_source* source, off_t size) {
    burn_source* inner = static_cast<CancellableSource*>(source->data)->inner;
    return inner->set_size(inner, size);
}
void CancellableFree(burn_source* source) {
    delete static_cast<CancellableSource*>(source->data);
}

// A source (freed by libburn with free(), so made with calloc) over the inner one.
burn_source* MakeCancellable(burn_source* inner, CancellableSource*& control) {
    auto* source = static_cast<burn_source*>(std::calloc(1, sizeof(burn_source)));
    control = new CancellableSource{inner};
    source->refcount = 1;
    source->version = 1;
    source->read_xt = CancellableRead;
    source->get_size = CancellableSize;
    source->set_size = CancellableSetSize;
    source->free_data = CancellableFree;
    source->data = control;
    return source;
}

// Starts the write and waits until its thread runs. After a failed write libburn's thread for it
// lingers for a while, and a write started meanwhile is refused ("A drive operation is still going
// on") while the drive still says it wrote well: that refusal is tried again for up to five seconds,
// unless the user cancels meanwhile. False when the write never started; complaints receives what
// libburn said at the start.
bool StartWrite(burn_drive* drive, burn_write_opts* options, burn_disc* disc, std::string& complaints,
                const std::function<bool()>& cancelled) {
    for (int attempt = 0;; ++attempt) {
        burn_disc_write(options, disc);
        while (burn_drive_get_status(drive, nullptr) == BURN_DRIVE_SPAWNING)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        complaints = LibburnComplaints();
        if (burn_drive_get_status(drive, nullptr) != BURN_DRIVE_IDLE) {
            complaints.clear(); // the lingering thread's last words, not this write's
            return true;
        }
        if (complaints.find("still going on") == std::string::npos)
            return true; // it ran already, well or not
        if (attempt == 50 || cancelled())
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

} // namespace

bool StartLibburn() {
    static std::once_flag once;
    static bool started = false;
    std::call_once(once, [] {
        started = burn_initialize() == 1;
        if (started) {
            // Messages are queued for us, never printed. The program's signal handling stays its own.
            burn_msgs_set_severities(const_cast<char*>("ALL"), const_cast<char*>("NEVER"),
                                     const_cast<char*>("libburn: "));
        }
    });
    return started;
}

BurnResult WriteDataTrack(const std::string& device, void* untypedSource, iBurnObserver& observer) {
    burn_source* source = static_cast<burn_source*>(untypedSource);
    burn_drive_info* info = nullptr;
    if (burn_drive_scan_and_grab(&info, const_cast<char*>(device.c_str()), 1) != 1) {
        burn_source_free(source);
        observer.Status(BurnText(IDS_BURN_CANNOT_OPEN_BURNER_CAUSE, "Cannot open the burner %s: %s",
                                 {device, LibburnComplaints()}));
        return BurnFailed;
    }
    burn_drive* drive = info[0].drive;
    CancellableSource* control = nullptr;
    burn_source* cancellable = MakeCancellable(source, control);
    burn_source* fifo = burn_fifo_source_new(cancellable, 2048, 2048, 0);
    burn_disc* disc = burn_disc_create();
    burn_session* session = burn_session_create();
    burn_disc_add_session(disc, session, BURN_POS_END);
    burn_track* track = burn_track_create();
    burn_track_define_data(track, 0, 0, 1, BURN_MODE1);
    burn_track_set_source(track, fifo);
    burn_session_add_track(session, track, BURN_POS_END);
    burn_write_opts* options = burn_write_opts_new(drive);
    burn_write_opts_set_perform_opc(options, 0);
    burn_write_opts_set_multi(options, 0);
    burn_write_opts_set_underrun_proof(options, 1);
    // A file standing for the disc is left to the page cache like any other file written; syncing
    // every few megabytes makes large data discs crawl.
    burn_write_opts_set_stdio_fsync(options, -1);

    BurnResult result = BurnFailed;
    char reasons[BURN_REASONS_LEN];
    const burn_disc_status state = burn_disc_get_status(drive);
    if (state != BURN_DISC_BLANK && !(state == BURN_DISC_FULL && burn_drive_get_drive_role(drive) == 2)) {
        observer.Status(
            BurnText(IDS_BURN_DISC_NOT_WRITABLE, "The disc in %s cannot be written (insert a blank disc)", {device}));
    } else if (burn_write_opts_auto_write_type(options, disc, reasons, 0) == BURN_WRITE_NONE) {
        observer.Status(BurnText(IDS_BURN_DISC_TOO_SMALL, "The disc cannot take this image: %s", {reasons}));
    } else {
        burn_drive_set_speed(drive, 0, 0);
        observer.Status(BurnText(IDS_BURN_WRITING, "Writing..."));
        std::string complaints;
        bool cancelled = false;
        const bool started = StartWrite(drive, options, disc, complaints, [&] {
            cancelled = cancelled || observer.CancelRequested();
            return cancelled;
        });
        burn_progress progress{};
        while (burn_drive_get_status(drive, &progress) != BURN_DRIVE_IDLE) {
            if (progress.sectors > 0)
                observer.Progress(progress.sector, progress.sectors);
            if (!cancelled && observer.CancelRequested()) {
                cancelled = true;
                observer.Status(BurnText(IDS_BURN_CANCELLING, "Cancelling..."));
                control->cancelled = true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        complaints += LibburnComplaints();
        if (cancelled)
            result = BurnCancelled;
        else if (started && complaints.empty() && burn_drive_wrote_well(drive))
            result = BurnSucceeded;
        else
            observer.Status(BurnText(IDS_BURN_WRITING_FAILED, "Writing failed: %s",
                                     {complaints.empty() ? std::string(kBurnRunFailedText) : complaints}));
    }
    burn_write_opts_free(options);
    burn_source_free(fifo);
    burn_source_free(cancellable);
    burn_source_free(source);
    burn_track_free(track);
    burn_session_free(session);
    burn_disc_free(disc);
    burn_drive_release(drive, 0);
    burn_drive_info_free(info);
    return result;
}

} // namespace maker
