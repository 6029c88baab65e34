// The source section of a DVD title: the maker's multiple-file source over the title's VOB list,
// configured through its DVD settings, the MPEG-2 splitter behind it and the maker's MPEG-2
// decoder added unconnected, so that later intelligent connections of the video pin prefer it.
#include "media/DvdTitleSource.h"
#include "media/GraphBuilderLog.h"
#include "media/Wrappers.h"
#include "media/xBaseFilter.h"

#include "foundation/DebugTrace.h"
#include "platform/com/ComApi.h"
#include "maker/filters/MakerInterfaces.h"
#include "platform/win32/UserPaths.h"

#include <cstdio>

namespace DirectShow {

namespace {
constexpr const char* kSourceName = "Quorvane Multiple Filesource-Filter";

// The subpicture file of stream entry i in the folder.
std::string SubpictureFile(const std::string& folder, size_t i) {
    std::string path = folder;
    if (path.back() != '\\' && path.back() != '/')
        path += '/';
    char name[32];
    std::snprintf(name, sizeof(name), "DVD_%zu.spu", i);
    return path + name;
}

void Configure(maker::filters::IDvdSourceSettings* settings, const DvdTitleSource& source,
               const char* subpictureFolder) {
    settings->ClearStreams();
    settings->ResetSelection();
    settings->SetTitle(source.title);
    settings->SetPgc(source.pgc);
    settings->SetChainMode(1);
    if (source.audioTracks.empty())
        MediaLog.Info("AddDvd: No Audio Track");
    const bool single = source.audioTracks.size() == 1;
    for (const DvdTitleSource::AudioTrack& track : source.audioTracks)
        settings->AddAudioTrack(single ? nullptr : track.tempFile.c_str(), 0, track.streamindex);
    // Without a folder there is nowhere to write subpictures to: none are asked for.
    if (!subpictureFolder || !*subpictureFolder)
        return;
    for (size_t i = 0; i < source.subtitleStreams.size(); ++i)
        settings->AddSubpicture(SubpictureFile(subpictureFolder, i).c_str(), source.subtitleStreams[i]);
}
} // namespace

bool iGraphBuilder::AddDvdSource(const char* name, iPin* videoOut, iPin* audioOut, const DvdTitleSource* source,
                                 const char* subpictureFolder) {
    if (!Get() || !source)
        return false;
    DbgTrace(2, "AddDvdSource %s / %s", name ? name : "", source->listfile.c_str());

    xBaseFilter files;
    bool added = false;
    try {
        if (files.Create(CLSID_MakerMultiFileSource)) {
            iFileSourceFilter load(files.Get());
            std::u16string list = tlx::com::ToOle(source->listfile);
            // A list that cannot be read gives a source without data: that is a failure too.
            bool loaded = !load.IsValid() || Succeeded(load.Get()->Load(list.c_str(), nullptr));
            added = loaded && AddFilter(files.Get(), kSourceName);
        }
    } catch (...) {
        MediaLog.Error("Could not add Multiple File Source (Exception)");
        added = false;
    }
    if (!added) {
        MediaLog.Error("Could not add: %s", UserPathFromSystem(source->listfile).c_str());
        files.RemoveFromGraph(true);
        return false;
    }

    maker::filters::IDvdSourceSettings* settings = nullptr;
    if (files.Get()->QueryInterface(IID_IDvdSourceSettings, reinterpret_cast<void**>(&settings)) >= 0 && settings) {
        Configure(settings, *source, subpictureFolder);
        settings->Release();
    }

    xBaseFilter splitter;
    if (splitter.Create(CLSID_MPEG2Splitter) && AddFilter(splitter.Get(), "MPEG-2 Splitter-Filter"))
        ConnectFilters(files.Get(), splitter.Get(), 0, 0);
    xBaseFilter decoder;
    if (decoder.Create(CLSID_MakerMpeg2Decoder))
        AddFilter(decoder.Get(), "MPEG-2 Decoder Filter");

    if (videoOut)
        splitter.FindOutputPin(*videoOut, MEDIATYPE_Video);
    if (audioOut)
        splitter.FindOutputPin(*audioOut, MEDIATYPE_Audio);
    return true;
}

} // namespace DirectShow
