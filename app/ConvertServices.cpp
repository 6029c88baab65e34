/*
 * Connects the conversion code to the program's log, options, archive, track editor and skin.
 * ConnectConvertEngine fills the one record that TheConvertServices returns.
 * ConnectConvertServices sets two hooks on the tlxConvertTrack class, shared by all tracks, and
 * the background switch on the profile of the module it is given.
 */
#include "app/ConvertServices.h"

#include "app/AppLog.h"
#include "app/ArchiveServices.h"
#include "app/dlgArchiveTrackEdit.h"
#include "app/tlxOptions.h"
#include "convert/ConvertServices.h"
#include "convert/tlxConvertModule.h"
#include "skin/tlxSkinManager.h"
#include "skin/tlxSkinWindow.h"

void ConnectConvertEngine() {
    ConvertServices& services = TheConvertServices();
    services.log = &GetAppLog();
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
    services.editOptions = [] { GetOptions().EditOptions(); };
    services.archive = [](ArchiveJob& job) { return DoArchive(&job); };
    services.skinCommand = [](CCmdTarget* target, UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) {
        TheSkinManager().OnCmdMsg(target, id, code, extra, info);
    };
}

void ConnectConvertServices(iConvertModule* module) {
    tlxConvertTrack::SetEditDialog([](tlxConvertTrack& track) {
        void* dvdSource = track.source.isDVDSource ? &track.source : nullptr;
        // The editor starts with the name the track shows; a changed one becomes its title.
        CString title = track.GetName();
        const bool changed = EditArchiveTrack(track.video.file.GetPath(), track.thumbnail.get(), title, dvdSource,
                                              &track.options);
        if (title != track.GetName())
            track.title = title;
        return changed;
    });
    tlxConvertTrack::SetListChanged([] {
        // The module is looked up at each change and may be absent, in which case nothing is
        // refreshed. The tracks are updated first, so that those notified afterwards find the new
        // state.
        if (tlxConvertModule* own = ConvertModule()) {
            own->UpdateAllTracks();
            own->Tracks().NotifyAll();
        }
    });
    // A null module, or another implementation of the interface, fails the cast and gets no
    // background switch; the track hooks above are set regardless.
    if (auto* own = dynamic_cast<tlxConvertModule*>(module))
        own->Profile().backgroundDrawing = [](bool draw) { g_skinDrawBackground = draw ? 1 : 0; };
}
