#include "app/DvdTitleFitting.h"

#include "convert/ConvertJob.h"
#include "convert/ConvertLog.h"
#include "convert/tlxCompressProfile.h"
#include "platform/user/User.h"
#include "platform/win32/FileApi.h"

#include <chrono>
#include <thread>

namespace {
// The completion of the one job.
struct Completion : tlxCompressNotify {
    void OnProgress() override {}
    void OnComplete(const ConvertResults& results) override {
        done = true;
        failed = results.failed;
        if (results.files.GetSize() > 0)
            produced = results.files[0].file.GetPath();
    }
    bool done = false, failed = false;
    CString produced;
};
} // namespace

bool FitDvdTitle(const CString& file, const CString& audio, const CString& destination,
                 tlxArchiveModule::TitlePicture picture) {
    tlxCompressProfile profile;
    profile.VideoFormat = tlxCompressProfile::FormatDVD;
    profile.TVStandard = picture.ntsc ? tlxCompressProfile::TvNtsc : tlxCompressProfile::TvPal;
    Completion completion;
    ConvertJob job;
    job.source = static_cast<LPCSTR>(file);
    if (!audio.IsEmpty())
        job.altSource = static_cast<LPCSTR>(audio);
    job.destination = static_cast<LPCSTR>(destination);
    job.listener = &completion;
    job.resetTotals = true;
    job.disc.wide = picture.wide ? 1 : 0;
    job.disc.width = picture.width;
    if (!profile.Convert(job))
        return false; // reported
    // The graph's events arrive as this thread's messages.
    while (!completion.done) {
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
        if (!completion.done)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (completion.failed || completion.produced.IsEmpty())
        return false; // reported
    if (completion.produced.CompareNoCase(destination) != 0 &&
        !MoveFileEx(completion.produced, destination, MOVEFILE_REPLACE_EXISTING)) {
        convertlog::Error("%s cannot be moved to %s", static_cast<LPCSTR>(completion.produced),
                          static_cast<LPCSTR>(destination));
        return false;
    }
    return true;
}
