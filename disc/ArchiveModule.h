// The controller of the disc archive: holds the project (type, medium capacity, image file, track list,
// start menu), executes the archive dialogs' commands and turns a job into a disc image and a disc.
#pragma once

#include "disc/ArchiveJob.h"
#include "disc/ArchiveMedia.h"
#include "disc/ArchiveModuleServices.h"

#include "foundation/xNotifyMap.h"
#include "platform/mfc/wnd/CCmdTarget.h"

#include <functional>
#include <vector>

class tlxArchiveModule : public CCmdTarget {
public:
    typedef xNotifyMap<xFilePath, LPCSTR, tlxArchiveTrack, const tlxArchiveTrack&> TrackList;
    using TitlePicture = ArchiveTitlePicture;

    // Works with the program's services and starts in the folders their source names; a record that
    // lacks a service is refused (std::invalid_argument naming it).
    explicit tlxArchiveModule(ArchiveModuleServices services);
    ~tlxArchiveModule() override;

    // With a job: makes what its mode asks for; the job's borrowed tracks are let go before returning.
    // Without: runs the archive wizard.
    bool DoArchive(ArchiveJob* job);
    // A stop asked from outside the progress window (the conversion page's Cancel): this archive's
    // running work stops at its next progress report as if Stop had been pressed, and later runs stop
    // at once, until the request is withdrawn. Other archives' runs are not touched.
    void RequestStop(bool stop) { m_stopRequested = stop; }
    bool DoUdfImage(int argument);
    void SetDefaults();
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    // A single path, a list of paths (two passes: audio files join videos listed after them), or
    // neither (the open dialog).
    bool AddTracks(const std::vector<CString>* paths = nullptr, const char* path = nullptr);

    bool ImageCreate();
    bool BurnImage();
    // The file the burn takes of the current job's image: the cue sheet of a VCD or SVCD image, else
    // the image file itself.
    CString JobImageToBurn() const;
    bool CreateDVDImage();
    // The job's disc is NTSC: its first title is 525/60 video.
    bool DiscIsNtsc() const;
    bool VCDImageCreate();
    // The job's start menu made for the run that shows `progress`: false when it could not be made (said
    // why) or the user stopped the run (said so).
    bool CreateJobMenu(class ArchiveProgressScope& progress, int projectType, bool ntsc);
    bool CreateDataDisc();
    // Masters the chosen volume folder into the image path: its VIDEO_TS file set as a DVD-Video image,
    // or, when it holds no VIDEO_TS folder, everything in it as a data disc.
    bool MasterVolumeFolder();
    // "Save To Image" and "Burn Image" of the dialogs: a job made from the module's own track list.
    bool ImageFromList(bool burn);

    // The folder the UDF image masters (the one holding VIDEO_TS, or a folder of ordinary files): the chosen
    // one, else the item folder's "DVDVolume".
    CString VolumeFolder() const;

    void Serialize(CArchive& ar);

    // Reads the folders again from the options.
    void RefreshFolders();
    const ArchiveModuleServices& Services() const { return m_services; }

    TrackList m_tracks;
    xFilePath m_imagePath;
    xFilePath m_videoTsPath; // chosen with the VIDEO_TS "..." button; empty: the default volume folder
    int64_t m_capacity = 0;
    bool m_defaultsApplied = false;
    iArchiveMenu* m_menu = nullptr;
    ArchiveJob m_job;
    int m_customSize = 20;
    int m_sectorSize = ARCHIVE_SECTOR_SIZE;
    ArchiveFolders m_folders;

private:
    const ArchiveModuleServices m_services;

    bool AddOneTrack(const CString& path, bool lastPass, bool reportMissing);
    void ReportNotAdded(const CString& cause);
    void ReportImageReady(const CString& image);
    void TakeJob(const ArchiveJob& job);
    CString JobImageFile() const;
    // A data disc of the files and folders (with all they hold) written into the image file.
    bool WriteDataDisc(const std::vector<CString>& files, const xFilePath& image);
    bool MasterDataFolder(const CString& folder);
    void OnProjectType(UINT id);
    void OnUpdateProjectType(CCmdUI* ui);
    // The capacity the medium-size command `id` stands for; -1 for an id without a size.
    int64_t MediumBytes(UINT id) const;
    void OnMediumSize(UINT id);
    void OnUpdateMediumSize(CCmdUI* ui);
    void OnEditTitle();
    void OnUpdateEditTitle(CCmdUI* ui);
    void OnEditMenu();
    void OnUpdateEditMenu(CCmdUI* ui);
    void OnSaveImage();
    void OnUpdateSaveImage(CCmdUI* ui);
    void OnBurnImage();
    void OnUdfSaveImage();
    void OnUpdateUdfSaveImage(CCmdUI* ui);
    void OnAddTracks();
    void OnDeleteTracks();
    void OnUpdateDeleteTracks(CCmdUI* ui);
    void OnBrowsePath(UINT id);
    void OnPathTyped(UINT id);
    void OnUpdatePathEdit(CCmdUI* ui);
    // A DVD project on a CD's size takes the usual DVD medium, which it then shows and uses.
    void FitCapacityToProjectType();
    // The path an edit field of the dialogs shows and takes (image, VIDEO_TS), or null.
    xFilePath* EditedPath(UINT id);

    CString m_jobImage;           // the job's image file while it runs
    bool m_stopRequested = false; // heard by every run of this archive
    bool m_jobImageSet = false;
    CCmdUI* m_ui = nullptr; // the request being handled

    DECLARE_MESSAGE_MAP()
};
