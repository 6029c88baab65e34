// The state file (the program's name with ".dat"): a keyed archive read from any bytes into the
// options, the playlist, the conversion module (its profile, tracks and start menu), the cutter and
// the player, as start-up reads it.
#include "FuzzSupport.h"

#include "app/AppLog.h"
#include "app/Composition.h"
#include "disc/ArchiveModule.h"
#include "app/MuxProgressWindow.h"
#include "app/tlxMedia.h"
#include "app/tlxOptions.h"
#include "app/tlxTimeline.h"
#include "app/xMediaPlayer.h"
#include "convert/MediaCompressorCatalog.h"
#include "convert/tlxConvertModule.h"
#include "foundation/xArchive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::windowsPath(fuzz::writeInput("input.dat", data, size));
    // The modules start-up makes once; every input is read into them as a start of the program reads it.
    static MuxProgressWindow muxWindow(GetAppLog());
    static MediaCompressorCatalog compressors;
    static const ConversionServices conversion =
        ProgramConversionServices(muxWindow, compressors, mpdx::Multiplexer::BesideProgram());
    static tlxArchiveModule* discs = new tlxArchiveModule(ProgramArchiveServices(conversion));
    static tlxConvertModule* convert = new tlxConvertModule(ProgramConvertServices(conversion, *discs));
    static xMediaPlayer* player = new xMediaPlayer;
    static MediaDetDetector detector;
    static tlxTimeline* cutter = new tlxTimeline(detector, conversion, player);
    tlxPlaylist playlist;
    tlxOptions& options = GetOptions();
    options.ResetDefaults();
    iArchive* archive = xArchive::Open();
    archive->Load(path.c_str());
    archive->SetStoring(0);
    try {
        // Every part is read whatever the version says, so that all of them are exercised.
        CString version;
        archive->GetString("versionString", version);
        archive->SerializeChild("Options", &options);
        archive->SerializeChild("playlist", &playlist);
        archive->SerializeChild("ConvertModule", convert);
        archive->SerializeChild("EditModule", cutter);
        archive->SerializeChild("Player", player);
        // Start-up then makes the folders the options name (asking in a message box when it cannot):
        // not parsing, and a fuzzer must not make folders wherever an input points.
    } catch (CException* e) {
        e->Delete();
    }
    archive->Close();
    return 0;
}
