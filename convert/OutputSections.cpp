// The output ends the AVI and Windows Media profiles build behind a source's pins.
#include "convert/ConvertLog.h"
#include "resources/resource.h"
#include "convert/GraphSteps.h"
#include "convert/WindowsMediaChoices.h"
#include "convert/dsuCompressProfiles.h"
#include "convert/tlxConvertTrack.h"

#include "media/PictureTurning.h"
#include "media/xBaseFilter.h"
#include "platform/com/Unknown.h"
#include "platform/win32/UserPaths.h"

using tlx::com::ComPtr;

namespace {

// Creates a compressor by its display name and adds it under its friendly name.
bool AddCompressor(IGraphBuilder* graph, DirectShow::xBaseFilter& filter, const CString& displayName) {
    // The order matters: an empty name stops before anything is created, and the friendly name is
    // read only once the filter exists. False means one of the three steps failed.
    return !displayName.IsEmpty() && filter.CreateByDisplayName(displayName) &&
           graphsteps::AddFilter(graph, filter.Get(), filter.FriendlyName.c_str());
}

// Sets the audio compressor's output format by its capability index; an index outside the list
// sets nothing.
void SetChosenFormat(IBaseFilter* compressor, int index) {
    // The format is set on the compressor's first output pin. A compressor whose pin offers no
    // stream configuration keeps its own default format.
    DirectShow::iAMStreamConfig config(graphsteps::Pin(compressor, PINDIR_OUTPUT, 0));
    if (config.IsValid())
        config.SetFormat(index);
}

constexpr UINT kSoundDecodedForAviText = 5191;

// The bits of a PCM sample the type gives, 0 for another type.
int PcmBits(const DirectShow::xMediaType& type) {
    // The sample size sits in bytes 14 and 15 of the wave format, so a block shorter than 16 bytes
    // cannot give it and counts as not PCM.
    if (type.subtype != MEDIASUBTYPE_PCM || type.formattype != FORMAT_WaveFormatEx || !type.pbFormat ||
        type.cbFormat < 16)
        return 0;
    // Low byte first: 0x10, 0x00 gives 16, and 0x18, 0x00 gives 24.
    return type.pbFormat[14] | type.pbFormat[15] << 8; // wBitsPerSample
}

// Whether an AVI file holds the sound as it is and times it right: MPEG audio, AC-3 and 16-bit PCM.
// Other sound (AAC, Opus, FLAC, PCM of other depths...) is copied wrongly timed or not at all.
bool AviHoldsSound(IPin* audio) {
    const DirectShow::xMediaType type = DirectShow::iPin(audio).GetMediaType(true);
    switch (graphsteps::StreamTypeOf(type).kind) {
    case StreamType::Mpeg1AudioPayload:
    case StreamType::Mpeg2Audio:
    case StreamType::Ac3:
        return true;
    case StreamType::Pcm:
        // A PCM type whose depth cannot be read yields 0 here, so it is decoded like the 24-bit
        // kind rather than copied.
        return PcmBits(type) == 16;
    default:
        return false;
    }
}

// Says in the log that the source's sound goes into the AVI file decoded, naming its kind.
void LogSoundDecoded(IPin* audio) {
    const DirectShow::xMediaType type = DirectShow::iPin(audio).GetMediaType(true);
    CString kind = TrimmedSubtypeName(type.subtype);
    // Only PCM gives a nonzero depth, so 24-bit sound is logged as "24-bit PCM" while other kinds
    // keep their subtype name.
    if (const int bits = PcmBits(type))
        kind.Format("%d-bit PCM", bits);
    ConvertLog.Info("%s",
                    static_cast<LPCSTR>(ResourceText(
                        kSoundDecodedForAviText,
                        "An AVI file cannot hold the source's %s sound as it is: it is written as 16-bit PCM.", kind)));
}

} // namespace

// The base profile has no output end to build. Its -1 stands apart from 0 for success and from the
// positive step numbers of the AVI and Windows Media sections.
int dsuOutputProfile::BuildCompressSection(const xFilePath&, IPin*, IPin*, int32_t, IPin*) {
    return -1;
}

// Adds the source file to the graph, takes its video and audio pins and hands them to
// BuildCompressSection, whose result it returns.
int dsuOutputProfile::BuildFromFile(IGraphBuilder* graph, const xFilePath& source, const xFilePath& output,
                                    int32_t interleaving, IPin* preview) {
    IPin* video = nullptr;
    IPin* audio = nullptr;
    // Video is required on this path, although the sections themselves accept a null video pin. A
    // null audio pin is passed on and means a silent file.
    if (!graphsteps::AddSourceFile(graph, source, video, audio) || !video)
        return -1;
    return BuildCompressSection(output, video, audio, interleaving, preview);
}

namespace {
// The pictures of `video` turned clockwise by `degrees` through a picture turner added to the graph:
// its output pin, or null when it could not be put in.
IPin* TurnedPictures(IGraphBuilder* g, DirectShow::xBaseFilter& turner, IPin* video, int32_t degrees) {
    // The turner goes into the graph before it is connected, and its output pin is asked for only
    // after its input has accepted the pictures.
    if (!DirectShow::AddPictureTurner(g, turner, degrees) ||
        !graphsteps::Connect(g, video, graphsteps::Pin(turner.Get(), PINDIR_INPUT, 0)))
        return nullptr;
    ConvertLog.Info("Pictures turned by %d degrees for the AVI file", int(degrees));
    return graphsteps::Pin(turner.Get(), PINDIR_OUTPUT, 0);
}
} // namespace

// Builds the graph from the file end backwards: writer, mux, then video, then sound. The result
// names the step that failed: 1 for writer or mux, 2 to 7 for video, 8 to 10 for sound, 0 for
// success.
int dsuAVICompressProfile::BuildCompressSection(const xFilePath& output, IPin* video, IPin* audio, int32_t interleaving,
                                                IPin* preview) {
    // The graph is found through a pin, so the caller must give at least one of the two.
    IGraphBuilder* g = graphsteps::GraphOf(video ? video : audio);
    DirectShow::xBaseFilter writer, mux, tee, videoCompressor, audioCompressor, turner;
    // A file name the writer refuses would leave the job writing nowhere: it fails as the
    // writer's connection does.
    if (!g || !writer.Create(graphsteps::kFileWriter) || !graphsteps::AddFilter(g, writer.Get(), output.GetPath()) ||
        !graphsteps::SetFileName(writer.Get(), output)) {
        ConvertLog.ErrorText(IDS_AVI_FILE_CANNOT_WRITTEN, "The AVI file cannot be written: %s",
                             UserPathFromSystem(output.GetPath()).c_str());
        return 1;
    }
    if (!mux.Create(graphsteps::kAviMux) || !graphsteps::AddFilter(g, mux.Get(), "AVI mux") ||
        !graphsteps::Connect(g, graphsteps::Pin(mux.Get(), PINDIR_OUTPUT, 0),
                             graphsteps::Pin(writer.Get(), PINDIR_INPUT, 0)))
        return 1;
    DirectShow::iConfigAviMux config(mux.Get());
    // Also writes the old-style AVI index, which players without support for the extended index
    // need for seeking.
    config.SetOutputCompatibilityIndex(TRUE);
    DirectShow::iConfigInterleaving interleave(mux.Get());
    // The number is cast without a range check, so the caller must pass a valid InterleavingMode
    // value.
    interleave.put_Mode(static_cast<InterleavingMode>(interleaving));
    // The preview is optional: without a working tee it is dropped, and the compressor is
    // connected straight to the mux below.
    if (preview && (!tee.Create(graphsteps::kInfiniteTee) || !graphsteps::AddFilter(g, tee.Get(), "Infinite Tee")))
        preview = nullptr;

    if (video) {
        if (CompressVideo) {
            if (!AddCompressor(g, videoCompressor, VideoEncoder.DisplayName))
                return 2;
            // From here `video` is the turner's output pin, so the next connection picks up the
            // turned pictures. An angle of 0 adds no filter.
            if (turn != 0 && !(video = TurnedPictures(g, turner, video, turn)))
                return 3;
            // The input is connected first, because a compressor can offer output types only once
            // it knows what it receives.
            if (!graphsteps::Connect(g, video, graphsteps::Pin(videoCompressor.Get(), PINDIR_INPUT, 0)))
                return 3;
            if (preview) {
                if (!graphsteps::Connect(g, graphsteps::Pin(videoCompressor.Get(), PINDIR_OUTPUT, 0),
                                         graphsteps::Pin(tee.Get(), PINDIR_INPUT, 0)))
                    return 4;
                // The file's branch takes the tee's first output. The tee adds a further output
                // pin once this one is connected, so the preview has to come second.
                if (!graphsteps::Connect(g, graphsteps::Pin(tee.Get(), PINDIR_OUTPUT, 0),
                                         graphsteps::Pin(mux.Get(), PINDIR_INPUT, 0)))
                    return 5;
                // The result is ignored on purpose of the same rule: a preview that cannot be
                // connected does not stop the file from being written.
                graphsteps::Connect(g, graphsteps::Pin(tee.Get(), PINDIR_OUTPUT, 1), preview);
            } else if (!graphsteps::Connect(g, graphsteps::Pin(videoCompressor.Get(), PINDIR_OUTPUT, 0),
                                            graphsteps::Pin(mux.Get(), PINDIR_INPUT, 0))) {
                return 6;
            }
        } else if (!graphsteps::Connect(g, video, graphsteps::Pin(mux.Get(), PINDIR_INPUT, 0))) {
            return 7;
        }
    }
    if (!audio)
        return 0;
    // The mux adds a fresh input pin each time one is connected. Video, when present, has taken
    // input 0, so sound goes to 1; sound alone goes to 0.
    const int muxInput = video ? 1 : 0;
    if (CompressAudio) {
        AddCompressor(g, audioCompressor, AudioEncoder.DisplayName);
        // Set before the compressor is joined to the mux, so that the connection is made with the
        // chosen format.
        SetChosenFormat(audioCompressor.Get(), AudioEncoder.FormatIndex);
        if (!graphsteps::Connect(g, audio, graphsteps::Pin(audioCompressor.Get(), PINDIR_INPUT, 0)))
            return 8;
        if (!graphsteps::Connect(g, graphsteps::Pin(audioCompressor.Get(), PINDIR_OUTPUT, 0),
                                 graphsteps::Pin(mux.Get(), PINDIR_INPUT, muxInput)))
            return 9;
    } else if (!AviHoldsSound(audio)) {
        // Sound the file cannot hold, AAC for example, passes through a decoder first. A failure
        // here shares code 10 with the direct connection below.
        IPin* decoded = graphsteps::DecodeSound(g, audio);
        if (!decoded || !graphsteps::Connect(g, decoded, graphsteps::Pin(mux.Get(), PINDIR_INPUT, muxInput)))
            return 10;
        // Logged only after the connection has succeeded. `audio` is still the source's pin, so
        // the message names the original kind of sound, not the decoded one.
        LogSoundDecoded(audio);
    } else if (!graphsteps::Connect(g, audio, graphsteps::Pin(mux.Get(), PINDIR_INPUT, muxInput))) {
        return 10;
    }
    return 0;
}

// Looks for the stored id among the profiles of the chosen version. An id that is not in that list
// gives the list's first profile, and an empty list gives null.
const tlx::dshow::WindowsMediaProfile* dsuWMVCompressProfile::ChosenProfile() const {
    const auto profiles = WmvProfilesOf(WmVersion);
    for (const tlx::dshow::WindowsMediaProfile* p : profiles)
        if (p->id == DWORD(WmSecond))
            return p;
    return profiles.empty() ? nullptr : profiles.front();
}

// Sets up the writer, then its profile, then the connections. It returns 1 for a writer or profile
// failure, 2 for video, 3 for sound and 0 for success; interleaving and preview play no part.
int dsuWMVCompressProfile::BuildCompressSection(const xFilePath& output, IPin* video, IPin* audio, int32_t, IPin*) {
    IGraphBuilder* g = graphsteps::GraphOf(video ? video : audio);
    DirectShow::xBaseFilter writer;
    if (!g || !writer.Create(graphsteps::kAsfWriter) || !graphsteps::AddFilter(g, writer.Get(), "WM ASF Writer") ||
        !graphsteps::SetFileName(writer.Get(), output)) {
        ConvertLog.ErrorText(IDS_WINDOWS_MEDIA_FILE_CANNOT_WRITTEN, "The Windows Media file cannot be written: %s",
                             UserPathFromSystem(output.GetPath()).c_str());
        return 1;
    }
    // With no profile to choose, the writer keeps the one it starts with.
    if (const tlx::dshow::WindowsMediaProfile* profile = ChosenProfile()) {
        ComPtr<IConfigAsfWriter> config = ComPtr<IBaseFilter>(writer.Get()).As<IConfigAsfWriter>(IID_IConfigAsfWriter);
        // This must come before the connections, because the profile decides which input pins the
        // writer has.
        if (!config || FAILED(config->ConfigureFilterUsingProfileId(profile->id))) {
            ConvertLog.ErrorText(IDS_WINDOWS_MEDIA_WRITER_DOES_NOT,
                                 "The Windows Media writer does not take the profile %s.", profile->name);
            return 1;
        }
        ConvertLog.Info("Windows Media %d: %s", profile->version, profile->name);
    }
    // The writer's inputs: audio first, then video.
    if (video && !graphsteps::Connect(g, video, graphsteps::Pin(writer.Get(), PINDIR_INPUT, 1))) {
        ConvertLog.ErrorText(IDS_VIDEO_CANNOT_CONNECTED_WINDOWS_MEDIA,
                             "The video cannot be connected to the Windows Media writer.");
        return 2;
    }
    // The sound's input is 0 whether or not there is video, unlike the AVI mux, where its index
    // shifts.
    if (audio && !graphsteps::Connect(g, audio, graphsteps::Pin(writer.Get(), PINDIR_INPUT, 0))) {
        ConvertLog.ErrorText(IDS_AUDIO_CANNOT_CONNECTED_WINDOWS_MEDIA,
                             "The audio cannot be connected to the Windows Media writer.");
        return 3;
    }
    return 0;
}
