// tlxConvertModule: the batch conversion of the program. The list of sources on the conversion page
// (files, DVD titles, DV captures), the one conversion profile that converts all of them, the post
// action that turns the results into disc images or burnt discs, the start menu used for it, and
// the answers to every control of the conversion page. A batch runs the tracks one after another
// through the profile, which reports each job's end back. Everything runs on the user-interface
// thread.
#pragma once

#include "convert/ConvertModuleServices.h"
#include "convert/iConvertModule.h"
#include "convert/ProfileCommands.h"
#include "convert/tlxCompressProfile.h"
#include "convert/iConvertTrackHost.h"
#include "convert/tlxConvertTrack.h"
#include "convert/tlxConvertTracks.h"

#include "disc/ArchiveJob.h"
#include "disc/ArchiveMenu.h"
#include "foundation/xNotifyMap.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

struct OutputFormat;

class tlxConvertModule : public CCmdTarget, public tlxCompressNotify, public iConvertModule, public iConvertTrackHost {
public:
    enum PostAction : int32_t { PostMovie = 0, PostImage = 1, PostBurn = 2, PostStreams = 3 };

    // A produced file as the archive sees it.
    class Result : public iArchiveTrack {
    public:
        Result(tlxConvertTrack* owner, const xFilePath& file, const xFilePath& secondFile);
        Result(const Result& other) { *this = other; }
        Result& operator=(const Result& other);
        CString GetName() override { return owner ? owner->GetName() : CString(); }
        xDib* GetThumbnail() override { return owner ? owner->GetThumbnail() : nullptr; }
        CString GetFile(int index) override;
        int GetStreamType(int index) override { return owner ? owner->GetStreamType(index) : 0; }

        xFilePath file;
        xFilePath secondFile;
        tlxConvertTrack* owner = nullptr;
    };

    // The positions of the running job at the last sampling moments, for the rate.
    struct SampleHistory {
        int64_t samples[4] = {0, 0, 0, 0}; // newest first
        int32_t interval = 3;              // seconds between two samples at least
        int32_t capacity = 3;
        int32_t lastSampleTime = 0; // seconds
        int32_t count = 0;
        void Reset(int32_t now);
        // Takes the position when more than the interval has passed since the last sample.
        void Sample(int32_t now, int64_t position);
        // Media time per second of wall time; 0 when unknown.
        int64_t Rate() const;
    };

    // Makes the module's profile with the program's conversion services (a test makes its own kind).
    using ProfileMaker = std::function<std::unique_ptr<tlxCompressProfile>(const ConversionServices&)>;
    // The module converts with the profile the maker makes, else with a profile of its own, both with
    // the program's services; std::invalid_argument, naming it, when the record lacks a function.
    explicit tlxConvertModule(const ConvertModuleServices& program, const ProfileMaker& makeProfile = nullptr);
    ~tlxConvertModule() override;
    tlxConvertModule(const tlxConvertModule&) = delete;
    tlxConvertModule& operator=(const tlxConvertModule&) = delete;

    // iConvertModule.
    void Serialize(iArchive* archive) override;
    void Serialize(CArchive& ar) override;
    int AddFiles(const CStringArray* paths, bool clear) override;
    CCmdTarget* GetCmdTarget() override { return this; }
    xDisplayItems* GetDisplayItems() override { return &m_tracks; }
    void SetOwnerWindow(HWND owner) override { m_owner = owner; }
    void EditOptions() override;
    void Release() override { delete this; }
    bool Cancel() override;

    // The conversion page's commands and state requests.
    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) override;

    // Adding sources.
    void AddDvdTitle();
    void CaptureFromDV();
    // Gives the track a destination name no track before it in the list writes to.
    void MakeDestinationUnique(tlxConvertTrack& track);
    // Probes one file and appends it; false (after message 5109) when it cannot be added.
    bool AddOneFile(const CString& path);

    // The batch.
    bool Start();
    bool NextTrack(bool first);
    void OnProgress() override;
    void OnComplete(const ConvertResults& results) override;
    bool Complete();
    CString MakeImageFileName(int disc = -1);

    // Totals over the list, and the progress controls.
    void RecomputeTotals();
    // Each track's estimate and the list's total size for the profile's bit rates as they are now.
    void RecomputeSizes();
    void RefreshTrackStarts();
    void UpdateAllTracks();
    void UpdateProgressPanel();

    // The progress values the page shows.
    int TrackPercent();
    int OverallPercent();
    // Remaining seconds of the current track and of the batch; -1 when unknown.
    int64_t TrackRemaining();
    int64_t BatchRemaining();

    // iConvertTrackHost: what the tracks of its list ask of it.
    tlxCompressProfile& Profile() override { return *m_profile; }
    HWND OwnerWindow() const override { return m_owner; }
    bool EditTrack(tlxConvertTrack& track) override { return services.editTrack(track); }
    void TrackChanged() override;

    // The list, read whole (a stored list may still wait to be read).
    tlxConvertTracks& Tracks() {
        m_tracks.CompleteLoading();
        return m_tracks;
    }
    bool Running() const { return m_running; }
    // The post action's archive is making (or burning) the batch's images.
    bool Imaging() const { return m_imaging; }
    tlxConvertTrack* CurrentTrack() const { return m_current; }
    int32_t PostActionChoice() const { return m_postAction; }
    double TotalLength() const { return m_totalLength; }
    int64_t TotalSize() const { return m_totalSize; }
    const std::vector<std::pair<Result, int>>& Results() const { return m_results; }
    iArchiveMenu* StartMenu() const { return m_menu; }

    // The options as the program has them now.
    ConvertOptions Options() const override { return services.options(); }

    // What the program gave it.
    ConvertModuleServices services;

private:
    class TracksNotify : public iMapClient {
    public:
        explicit TracksNotify(tlxConvertModule* module) : m_module(module) {}
        void OnCount(int) override;
        void Refresh() override;

    private:
        tlxConvertModule* m_module;
    };

    void OnUpdateOk(CCmdUI* ui);
    void OnUpdateOffered(CCmdUI* ui);
    void OnCancelBatch();
    void OnAddFiles();
    void OnDelete();
    void OnUpdateDelete(CCmdUI* ui);
    void OnPostAction(UINT id);
    void OnUpdatePostAction(CCmdUI* ui);
    void OnBitratePercent();
    void OnStart();
    void OnUpdateStart(CCmdUI* ui);
    void OnUpdateCancel(CCmdUI* ui);
    void OnEditOptions();
    void OnDestination();
    void OnMode(UINT id);
    void OnProjectFile(UINT id);
    bool AnswerProgress(UINT id, CCmdUI* ui);
    // The current track's conversion clock starts, and with it the batch's for the batch's first run.
    void StartClocks(bool batch);
    bool ChangesSettings(UINT id);
    // A format's button: the format with its usual medium.
    void SelectFormat(const OutputFormat& format);
    void EditStartMenu();
    void NotifyViews();
    // Position and length of the running job in 100-ns media time (a quick copy counts in bytes
    // and is mapped onto its track's length).
    int64_t JobPosition();
    int64_t JobDuration();
    // Builds and starts the current track's job (or its extra audio run); false when it did not start.
    bool StartJob(bool extraRun);
    // Ends the batch: not running, no current track, progress refreshed.
    void EndBatch();
    // A batch or its post action runs: the settings and the list stay as they are.
    bool Busy() const { return m_running || m_imaging; }
    int Ask(const CString& text, UINT type);

    tlxConvertTracks m_tracks{*this};
    tlxConvertTrack* m_current = nullptr;
    TracksNotify m_tracksNotify{this};
    std::vector<std::pair<Result, int>> m_results;
    std::unique_ptr<tlxCompressProfile> m_profile;
    ProfileCommands m_profileCommands{*m_profile}; // the page's controls that edit the profile
    iArchiveMenu* m_menu = nullptr;
    bool m_running = false;
    bool m_imaging = false;          // the post action runs (the archive pumps the page's messages)
    bool m_imagingCancelled = false; // Cancel was chosen while it ran
    HWND m_owner = nullptr;
    int32_t m_postAction = PostMovie;
    double m_totalLength = 0;
    int64_t m_totalSize = 0;
    int64_t m_batchStart = 0;
    SampleHistory m_history;

    // The job running now.
    bool m_extraRun = false;  // the extra audio run of a DVD title
    bool m_quickCopy = false; // a DVD title copied as it is
    CString m_extraAudioFile; // the temporary AC-3 file of the extra run
    bool m_deleteTempFiles = true;
    bool m_batchStarted = false; // a job of this batch has started
    // The shape of the titles of the discs the batch's image or burn makes: 1 16:9, 0 4:3, -1 each
    // title its own. Chosen from all the batch's titles before its first job.
    int32_t m_batchWide = -1;
    int32_t ChooseBatchShape();
    bool m_mediaSizeReported = false;
    CString m_volumesText;

    DECLARE_MESSAGE_MAP()
};
