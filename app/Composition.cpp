/*
 * Builds the service records through which the archive and conversion modules reach the program's
 * windows, options and media layer. Most entries are small lambdas that create a dialog or
 * detector for one call and translate its result into what the module expects. Options are fetched
 * inside the lambdas, so each call sees the current settings and not those at start-up. Conversion
 * services come first, since both module records are made from them, and the convert record also
 * needs an existing archive.
 */
#include "app/Composition.h"

#include "app/AppLog.h"
#include "app/ArchiveServices.h"
#include "app/DvdTitleFitting.h"
#include "app/dlgArchiveTrackEdit.h"
#include "app/iMediaDetector.h"
#include "app/tlxOptions.h"
#include "convert/ConvertModuleDialogs.h"
#include "convert/tlxCompressProfile.h"
#include "convert/tlxConvertTrack.h"
#include "disc/ArchiveImageBurn.h"
#include "disc/ArchiveModule.h"
#include "disc/ArchiveProgress.h"
#include "disc/BurnLibrary.h"
#include "disc/dlgArchiveProject.h"
#include "disc/dlgArchiveTracks.h"
#include "foundation/wnd/ShellHelpers.h"
#include "foundation/wnd/dlgArchiveProgress.h"
#include "foundation/xFilePath.h"
#include "media/des/MediaFailure.h"
#include "media/des/xMediaDet.h"
#include "media/des/xMediaDetEx.h"
#include "skin/tlxSkinManager.h"
#include "skin/tlxSkinWindow.h"

#include "platform/user/MessageBox.h"

namespace {
// The progress window as the archive sees it.
class ProgressWindow : public iArchiveProgress {
public:
    // The window is on screen as soon as the object exists, and goes with it, so the archive
    // controls its lifetime by holding the pointer that services.progress returns.
    ProgressWindow() : m_dialog(nullptr, &GetAppLog()) { m_dialog.CreateAndShow(); }
    void SetStatus(const char* text) override { m_dialog.SetText(text); }
    void SetProgress(int32_t done, int32_t total) override { m_dialog.SetPos(ArchiveProgressPercent(done, total)); }
    bool StopPressed() override { return m_dialog.GetStop() != 0; }
    // A click on Stop reaches the dialog as a window message, so a long job has to call Pump for
    // StopPressed to notice it.
    void Pump() override { PumpMessages(); }

private:
    dlgArchiveProgress m_dialog;
};
} // namespace

dlgArchiveStartMenu::TitlePick ProgramTitlePick() {
    // With the builder's path and text of that title, the track editor runs on them and a changed
    // title replaces the text; otherwise the title is one of the archive's tracks, which is edited.
    return [](tlxArchiveMenu& menu, int title) {
        // A negative title becomes a huge index, fails every size check below and ends in false.
        // The lists may differ in length: with three paths and two texts, title 2 takes the track
        // route further down.
        const size_t at = size_t(title);
        if (at < menu.Paths().size() && at < menu.Texts().size()) {
            CString text = menu.Texts()[at];
            // The two source lists may be shorter than the paths. A missing entry then means no
            // thumbnail or no DVD source, and the editor still runs on the path.
            iThumbSource* source = at < menu.Sources().size() ? menu.Sources()[at] : nullptr;
            CDVDSource* dvdSource = at < menu.DvdSources().size() ? menu.DvdSources()[at] : nullptr;
            if (!EditArchiveTrack(menu.Paths()[at], source ? source->GetThumbnail() : nullptr, text, dvdSource,
                                  nullptr))
                return false;
            menu.SetText(at, text);
            return true;
        }
        // The cast gives null for a null source as well as for one that is not an archive track,
        // so one test covers both.
        auto* track = at < menu.Sources().size() ? dynamic_cast<tlxArchiveTrack*>(menu.Sources()[at]) : nullptr;
        if (!track)
            return false;
        // The answer is true once a track was found, since the result of Activate is not looked
        // at.
        track->Activate(0);
        return true;
    };
}

bool RunProgramStartMenu(tlxArchiveMenu& menu) {
    return RunArchiveStartMenu(menu, ProgramTitlePick());
}

ConversionServices ProgramConversionServices(iMuxProgressUi& muxWindow, iCompressorCatalog& compressors,
                                             const mpdx::Multiplexer& multiplexer) {
    ConversionServices services{muxWindow, compressors, *FilterGraphConversionFactory(), multiplexer};
    // The skin reads a plain global flag, so the switch affects the drawing of the whole program
    // and not one conversion.
    services.backgroundDrawing = [](bool draw) { g_skinDrawBackground = draw ? 1 : 0; };
    return services;
}

ArchiveModuleServices ProgramArchiveServices(const ConversionServices& conversion) {
    ArchiveModuleServices services;
    services.multiplexer = conversion.multiplexer;
    services.folders = [] {
        tlxOptions& options = GetOptions();
        return ArchiveFolders{options.m_ItemDir.GetPath(), options.m_TempDir.GetPath(), options.m_ImageDir.GetPath(),
                              options.m_bDeleteTempFiles != 0};
    };
    services.progress = [] { return std::make_unique<ProgressWindow>(); };
    // A track's thumbnail is a frame the media layer's grabber takes of its file.
    services.tracks.grabThumbnail = [](const char* file, int64_t position, xDib& picture) {
        // A grabber is made for each thumbnail, so no open file is carried from one track to the
        // next. The picture is written into the caller's xDib through the request's pointer.
        DES::xMediaDetEx grabber;
        DES::xMediaDetEx::GrabRequest request;
        request.file = file;
        request.time = position;
        request.picture = &picture;
        return grabber.GrabFrame(request);
    };
    services.tracks.editTrack = [](const char* file, CString& title, int64_t&, xDib& thumbnail) {
        // The archive wants to know whether the user accepted, which is reported through this flag
        // and not through the editor's return value. The unnamed position parameter is left as it
        // came.
        bool accepted = false;
        EditArchiveTrack(file, &thumbnail, title, nullptr, nullptr, &accepted);
        return accepted;
    };
    services.startMenu = RunProgramStartMenu;
    services.wizard = [](tlxArchiveModule& archive) {
        dlgArchiveProject project;
        // An answer other than OK ends the wizard here, before the tracks dialog is made.
        if (project.Run(archive) != IDOK)
            return;
        dlgArchiveTracks tracks(archive);
        tracks.DoModal();
    };
    services.udfDialog = [](tlxArchiveModule& archive) {
        dlgUdfImage dialog(archive);
        dialog.DoModal();
    };
    // "Add Tracks": the files the project type takes, from the folder chosen last time.
    services.chooseFiles = [](int projectType) {
        const UINT filter = projectType == PROJECT_VCD || projectType == PROJECT_SVCD ? 316
                            : projectType == PROJECT_DVD                              ? 4006
                                                                                      : 311;
        return BrowseForFileList(filter, "ArchiveAddTracksDir");
    };
    // A job that asks for a burn burns the image it just made with the options' burner.
    services.burner = [](tlxArchiveModule& archive) {
        ArchiveImageBurn state{archive.JobImageToBurn(), archive.m_imagePath.GetPath(), archive.m_job.projectType};
        tlxOptions& options = GetOptions();
        // The choice is a working copy of two options. Afterwards the burner is written back, even
        // when the burn failed, so the next burn starts from it; the ASPI setting is not.
        BurnerChoice choice{options.m_Burner, options.m_UseInternalASPI};
        const bool burnt = BurnArchiveImage(state, choice);
        options.m_Burner = choice.burner;
        return burnt;
    };
    // A file the media layer cannot open is refused with the cause.
    services.unusableCause = [](const char* path) {
        DES::xMediaDet detector(path);
        // A negative open result is a failure code. An empty text tells the archive that the file
        // can be used, so a failure needs a description that is not empty.
        return detector.OpenResult() < 0 ? DES::DescribeMediaFailure(path) : CString();
    };
    services.mediaLength = [](const char* path) {
        MediaDetDetector detector;
        MediaDetails details;
        // The length is the longest stream's, counted as Detect counts it: a stream length of 2.5
        // gives 25000000. A file without streams, or an empty path, gives 0.
        return detector.Detect(path, details) ? int64_t(details.length) : int64_t(0);
    };
    // A title of another picture than the disc's first is converted into it by the conversion engine.
    services.fitTitle = [conversion](const CString& file, const CString& audio, const CString& destination,
                                     ArchiveTitlePicture picture, const std::function<bool()>& stopPressed) {
        // The lambda holds its own copy of the services record, because it runs after
        // ProgramArchiveServices has returned. The window and catalog the record refers to must
        // still exist then.
        return FitDvdTitle(conversion, {file, audio, destination, picture}, stopPressed);
    };
    services.loadVcdLibrary = LoadVcdLibraryByName;
    services.loadBurnLibrary = [] { return BurnLibraryFromModule(LoadBurnDll()); };
    return services;
}

ConvertModuleServices ProgramConvertServices(const ConversionServices& conversion, tlxArchiveModule& archive) {
    ConvertModuleServices services{conversion};
    services.startMenu = RunProgramStartMenu;
    services.options = [] {
        tlxOptions& options = GetOptions();
        // The module gets a snapshot in its own plain type, so changing it does not touch the
        // program's options.
        ConvertOptions plain;
        plain.movieFolder = options.m_MovieDir.GetPath();
        plain.imageFolder = options.m_ImageDir.GetPath();
        plain.tempFolder = options.m_TempDir.GetPath();
        plain.deleteTempFiles = options.m_bDeleteTempFiles != 0;
        plain.overwriteFiles = options.m_bOverwriteFiles != 0;
        return plain;
    };
    services.editDestinationOptions = [] { GetOptions().EditOptions(); };
    services.editProfile = [](tlxCompressProfile& profile) { return profile.EditOptions(); };
    services.editTrack = [](tlxConvertTrack& track) {
        CDVDSource* dvdSource = track.source.isDVDSource ? &track.source : nullptr;
        // The editor starts with the name the track shows; a changed one becomes its title.
        CString title = track.GetName();
        const bool changed =
            EditArchiveTrack(track.video.file.GetPath(), track.thumbnail.get(), title, dvdSource, &track.options);
        // The title is tested apart from the editor's result, so a new text is kept whatever that
        // result is, and an untouched name is not written into the track as a title.
        if (title != track.GetName())
            track.title = title;
        return changed;
    };
    services.ask = [](HWND owner, const CString& text, UINT type) { return ::MessageBox(owner, text, "Talvix", type); };
    services.chooseFiles = ChooseVideoFiles;
    services.selectDvdTitle = SelectDvdTitleSource;
    // The archive is captured by reference here and in stopArchive, so it must outlive the record
    // and every copy of it.
    services.archive = [&archive](ArchiveJob& job) { return archive.DoArchive(&job); };
    services.stopArchive = [&archive](bool stop) { archive.RequestStop(stop); };
    services.freeSpace = [](const CString& root) { return static_cast<int64_t>(xFilePath(root).GetFreeSpace()); };
    services.programFolder = [] { return ModulePath("", false); };
    services.skinCommand = [](CCmdTarget* target, UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) {
        TheSkinManager().OnCmdMsg(target, id, code, extra, info);
    };
    return services;
}
