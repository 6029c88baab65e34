#include "app/Composition.h"

#include "app/ArchiveServices.h"
#include "app/dlgArchiveTrackEdit.h"
#include "app/tlxOptions.h"
#include "convert/ConvertModuleDialogs.h"
#include "convert/tlxCompressProfile.h"
#include "convert/tlxConvertTrack.h"
#include "disc/ArchiveProgress.h"
#include "foundation/xFilePath.h"
#include "skin/tlxSkinManager.h"
#include "skin/tlxSkinWindow.h"

#include "platform/user/MessageBox.h"

ConvertModuleServices ProgramConvertServices(iMuxProgressUi& muxWindow, iCompressorCatalog& compressors,
                                             xLogger& log) {
    ConvertModuleServices services{muxWindow, compressors, *FilterGraphConversionFactory(), log};
    services.options = [] {
        tlxOptions& options = GetOptions();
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
        void* dvdSource = track.source.isDVDSource ? &track.source : nullptr;
        // The editor starts with the name the track shows; a changed one becomes its title.
        CString title = track.GetName();
        const bool changed = EditArchiveTrack(track.video.file.GetPath(), track.thumbnail.get(), title, dvdSource,
                                              &track.options);
        if (title != track.GetName())
            track.title = title;
        return changed;
    };
    services.ask = [](HWND owner, const CString& text, UINT type) { return ::MessageBox(owner, text, "Talvix", type); };
    services.chooseFiles = ChooseVideoFiles;
    services.selectDvdTitle = SelectDvdTitleSource;
    services.archive = [](ArchiveJob& job) { return DoArchive(&job); };
    services.stopArchive = RequestArchiveStop;
    services.freeSpace = [](const CString& root) { return static_cast<int64_t>(xFilePath(root).GetFreeSpace()); };
    services.programFolder = [] { return ModulePath("", false); };
    services.skinCommand = [](CCmdTarget* target, UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) {
        TheSkinManager().OnCmdMsg(target, id, code, extra, info);
    };
    services.backgroundDrawing = [](bool draw) { g_skinDrawBackground = draw ? 1 : 0; };
    return services;
}
