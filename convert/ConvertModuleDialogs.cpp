/*
 * Runs the two selection dialogs and carries the DVD choice over into the conversion's own source
 * record, so the module need not know the dialog's types.
 */
#include "convert/ConvertModuleDialogs.h"

#include "dvd/DVDSource.h"
#include "convert/SelectDvdTitle.h"

#include "foundation/wnd/ShellHelpers.h"

#include "platform/win32/Windows.h"

#include <memory>
#include <string>

std::vector<CString> ChooseVideoFiles() {
    return BrowseForFileList(311, "ConvertAddFiles");
}

int SelectDvdTitleSource(CDVDSource& source, CString& folder, std::vector<CString>& vobs, int format) {
    std::string chosen;
    DvdTitleChoice choice;
    const int result = SelectDVDTitle(chosen, choice, format);
    // Leaves before anything is written: unless a title was chosen, source, folder and vobs keep
    // what the caller had in them.
    if (result != 0)
        return result;
    folder = chosen.c_str();
    source.title = choice.title;
    source.pgc = choice.pgc;
    source.aspect = choice.aspect;
    source.useQuickCopy = choice.useQuickCopy;
    source.useRequantDVD = choice.useRequantDVD;
    source.useAudioTempFile = choice.useAudioTempFile;
    source.lengthinseconds = choice.lengthSeconds;
    source.subtitleStreams = choice.subtitles;
    // The list is rebuilt, so tracks of a title chosen earlier do not stay beside the new ones;
    // the choice's order is kept.
    source.audioTracks.clear();
    for (const DvdAudioChoice& a : choice.audio) {
        auto track = std::make_shared<CDVDAudioSource>();
        track->streamindex = a.streamIndex;
        track->type = a.type;
        track->displayname = a.displayName.c_str();
        source.audioTracks.push_back(track);
    }
    vobs.clear();
    for (const std::string& vob : choice.vobs)
        vobs.push_back(vob.c_str());
    return 0;
}
