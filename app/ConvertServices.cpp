#include "app/ConvertServices.h"

#include "app/dlgArchiveTrackEdit.h"
#include "convert/tlxConvertModule.h"
#include "skin/tlxSkinWindow.h"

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
        if (tlxConvertModule* own = ConvertModule()) {
            own->UpdateAllTracks();
            own->Tracks().NotifyAll();
        }
    });
    if (auto* own = dynamic_cast<tlxConvertModule*>(module))
        own->Profile().backgroundDrawing = [](bool draw) { g_skinDrawBackground = draw ? 1 : 0; };
}
