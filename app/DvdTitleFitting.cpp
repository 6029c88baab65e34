#include "app/DvdTitleFitting.h"

#include "convert/ConvertJob.h"
#include "convert/ConvertLog.h"
#include "convert/tlxCompressProfile.h"
#include "platform/user/User.h"
#include "platform/win32/FileApi.h"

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

// The program's multiplex window, whose run the archive's Stop ends as well as its own.
class StoppableMuxWindow : public iMuxProgressUi {
public:
    StoppableMuxWindow(iMuxProgressUi& window, const std::function<bool()>& stopPressed)
        : m_window(window), m_stopPressed(stopPressed) {}
    void Begin() override { m_window.Begin(); }
    int Progress(int done, int total) override {
        const int answer = m_window.Progress(done, total);
        return answer != 0 || m_stopPressed() ? 1 : 0;
    }
    void End() override { m_window.End(); }

private:
    iMuxProgressUi& m_window;
    const std::function<bool()>& m_stopPressed;
};

// Lets the window messages through (the graph's events arrive as this thread's messages) until the
// job completes or Stop is pressed; false on Stop.
bool AwaitCompletion(const Completion& completion, const std::function<bool()>& stopPressed) {
    while (!completion.done) {
        if (stopPressed())
            return false;
        // The position tick arrives every 300 ms while the graph runs; a quiet spell is looked at anyway.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
        MSG msg;
        while (!completion.done && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
    return true;
}
} // namespace

bool FitDvdTitle(const ConversionServices& conversion, const DvdTitleFit& title,
                 const std::function<bool()>& stopPressed) {
    StoppableMuxWindow muxWindow(conversion.muxWindow, stopPressed);
    tlxCompressProfile profile(ConversionServices{muxWindow, conversion.compressors, conversion.graphs,
                                                  conversion.multiplexer, conversion.backgroundDrawing});
    profile.VideoFormat = tlxCompressProfile::FormatDVD;
    profile.TVStandard = title.picture.ntsc ? tlxCompressProfile::TvNtsc : tlxCompressProfile::TvPal;
    // The disc's AC-3 is copied as it is: encoded, the sound would come back stereo MPEG audio, and
    // converting that back to AC-3 for the disc would lose its other channels.
    if (title.picture.ac3Sound)
        profile.AllowDirectAudio = true;
    Completion completion;
    ConvertJob job;
    job.source = static_cast<LPCSTR>(title.file);
    if (!title.audio.IsEmpty())
        job.altSource = static_cast<LPCSTR>(title.audio);
    job.destination = static_cast<LPCSTR>(title.destination);
    job.listener = &completion;
    job.resetTotals = true;
    job.disc.wide = title.picture.wide ? 1 : 0;
    job.disc.width = title.picture.width;
    if (!profile.Convert(job))
        return false; // reported
    if (!AwaitCompletion(completion, stopPressed)) {
        profile.DetachListener();
        profile.Stop(); // removes what the job wrote
        return false;
    }
    if (completion.failed || completion.produced.IsEmpty())
        return false; // reported
    if (completion.produced.CompareNoCase(title.destination) != 0 &&
        !MoveFileEx(completion.produced, title.destination, MOVEFILE_REPLACE_EXISTING)) {
        ConvertLog.Error("%s cannot be moved to %s", static_cast<LPCSTR>(completion.produced),
                         static_cast<LPCSTR>(title.destination));
        return false;
    }
    return true;
}
