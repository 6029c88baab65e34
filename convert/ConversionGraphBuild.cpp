// Building a job's graph: the source section (the caller's pins, a DVD title or a file), the
// sample grabber that measures the job, and the compression section of the target: the maker's
// MPEG encoders (or stream copies) into two elementary-stream writers, or the output profile of
// the AVI, WMV or RealMedia target.
#include "convert/ConversionGraph.h"
#include "resources/resource.h"
#include "convert/ConvertLog.h"
#include "convert/EncoderParams.h"
#include "convert/GraphSteps.h"
#include "convert/OutputFormats.h"
#include "convert/OverwriteQuestion.h"
#include "convert/tlxCompressProfile.h"
#include "convert/tlxConvertTrack.h"

#include "foundation/DebugTrace.h"
#include "foundation/Settings.h"
#include "media/des/MediaFailure.h"
#include "media/xBaseFilter.h"
#include "media/xSampleGrabber.h"
#include "maker/filters/MakerInterfaces.h"
#include "platform/dshow/PictureShape.h"
#include "platform/dshow/PictureShapeSource.h"
#include "platform/win32/NativePaths.h"
#include "platform/user/MessageBox.h"
#include "platform/win32/UserPaths.h"

#include <vector>

using tlx::com::ComPtr;

namespace {

// Where the pin's media type says the source's video has that width (704 or 720).
int32_t VideoWidth(DirectShow::xMediaType& type) {
    // An empty media type carries no picture size, so it counts as width 0.
    return type.majortype == GUID_NULL ? 0 : type.GetVideoSize().cx;
}

// Builds the code with the first character in the lowest byte: "cvid" gives 0x64697663. The casts
// to uint8_t keep characters above 127 from spreading sign bits into the other bytes. Only Data1
// is compared and letter case counts, so "CVID" would not match.
bool SubtypeIsFourCC(const GUID& subtype, const char (&fourcc)[5]) {
    const DWORD code = static_cast<DWORD>(static_cast<uint8_t>(fourcc[0])) |
                       static_cast<DWORD>(static_cast<uint8_t>(fourcc[1])) << 8 |
                       static_cast<DWORD>(static_cast<uint8_t>(fourcc[2])) << 16 |
                       static_cast<DWORD>(static_cast<uint8_t>(fourcc[3])) << 24;
    return subtype.Data1 == code;
}

// "The video of %s (codec '%s') cannot be decoded."
constexpr UINT kUndecodableVideoText = 5111;
constexpr UINT kNoPictureText = 5126;
constexpr UINT kVideoStreamUnwritableText = 5133, kAudioStreamUnwritableText = 5134;
constexpr UINT kAviVideoNotCompressedText = 5190;

// The text comes from the resources, with the English wording as fallback. A translation must keep
// both %s in the same order, file name first. The finished text is logged through "%s" so that a
// percent sign in a file name is not read as a format.
void LogUndecodableVideo(const xFilePath& source, const CString& codec) {
    CString format, text;
    if (!format.LoadString(kUndecodableVideoText))
        format = "The video of %s (codec '%s') cannot be decoded.";
    text.Format(format, source.FileName, static_cast<LPCSTR>(codec));
    ConvertLog.Error("%s", static_cast<LPCSTR>(text));
}

} // namespace

// Null outside a job and for a graph that has no graph manager, so callers must check it before
// building.
IGraphBuilder* tlxCompressProfile::Builder() const {
    return m_run && m_run->graph ? m_run->graph->Builder() : nullptr;
}

// Outside a job this is a shared picture of unknown shape. During a job the reference points into
// the run record and is good only as long as that record lives.
const SourcePicture& tlxCompressProfile::SourceShape() const {
    static const SourcePicture unknown;
    return m_run ? m_run->sourcePicture : unknown;
}

// Prefers the section's graph to the job's own: while a compression section is built, its filters
// must join the graph that holds the source pins, since pins of different graphs cannot be
// connected. False when there is no graph or the filter cannot be created.
bool tlxCompressProfile::AddFilterByClass(DirectShow::xBaseFilter& filter, const GUID& clsid, const char* name) {
    IGraphBuilder* g = m_run && m_run->sectionGraph ? m_run->sectionGraph : Builder();
    if (!g || !filter.Create(clsid))
        return false;
    return graphsteps::AddFilter(g, filter.Get(), name);
}

// Identifies the encoder, builds its parameter record from this profile and the source picture,
// and hands the record over. Any false makes BuildVideoSection give up with 99. It also settles
// `made.wide` for an encoded picture, so the source picture and the disc's shape must already be
// in the run record.
bool tlxCompressProfile::ConfigureEncoder(IBaseFilter* encoder) {
    if (!m_run)
        return false; // the record is made for a job's picture
    ConvertLog.Info("Configuring Encoder Filter");
    DirectShow::iBaseFilter filter(encoder);
    // The null test comes first so that a missing encoder is not asked for its vendor text. That
    // text must match in full; another maker's encoder would not understand the record built
    // below.
    if (!encoder || filter.QueryVendorInfo() != "Quorvane MPEG Video Encoder 3.0") {
        ConvertLog.Info("Wrong DirectShow Video Encoder - Wrong VendorInfo");
        return false;
    }
    // An encoder older than 4503, or one that does not tell its version, only earns a warning. The
    // configuration interface below decides whether the job can go on.
    ComPtr<maker::filters::IMpegVideoEncoderVersion> version;
    int v = 0;
    if (encoder->QueryInterface(IID_IMpegVideoEncoderVersion, reinterpret_cast<void**>(&version)) < 0 || !version ||
        version->GetVersion(&v) < 0 || v < 4503)
        ConvertLog.Warning("Wrong MPEG encoder.ax");
    ComPtr<maker::filters::IMpegVideoEncoderConfig> config;
    HRESULT hr = encoder->QueryInterface(IID_IMpegVideoEncoderConfig, reinterpret_cast<void**>(&config));
    if (hr < 0 || !config) {
        // A query can report success and still leave the pointer null; E_NOINTERFACE is then
        // logged in place of the misleading success code.
        graphsteps::LogHResult(hr < 0 ? hr : E_NOINTERFACE);
        return false;
    }
    const bool wide = WidePicture();
    const EncoderParams record = MakeEncoderParams(*this, wide ? 3 : 0, m_run->sourcePicture);
    // Wide needs both a wide picture and a format that may be wide. A 16:9 source going into a
    // format that may not be wide is recorded as 0 and logged as 4:3.
    m_run->made.wide = Output().picture.mayBeWide && wide ? 1 : 0;
    if (m_run->sourcePicture.Known())
        ConvertLog.Info("Source picture %d:%d, turned %d, into a %s picture", m_run->sourcePicture.aspectX,
                        m_run->sourcePicture.aspectY, m_run->sourcePicture.rotation, m_run->made.wide ? "16:9" : "4:3");
    ConvertLog.Info(Output().encoder.logText);
    ConvertLog.Info("Profile=%d Bitrate=%d Interlaced=%d VBR=%d TF=%d filt=%d speed=%x", record.at(8), record.at(12),
                    record.at(92), record.at(52), record.at(96), record.at(88), static_cast<unsigned>(record.at(60)));
    // A record the encoder refuses fails the job: encoding with its defaults instead would make a
    // stream of another format, size or rate than the target's.
    const auto bytes = record.bytes();
    hr = config->SetParameters(bytes.data());
    if (hr < 0) {
        ConvertLog.ErrorText(IDS_MPEG_VIDEO_ENCODER_REFUSED_CONFIGURATION,
                             "The MPEG video encoder refused its configuration.");
        graphsteps::LogHResult(hr);
        return false;
    }
    return true;
}

// Connects the audio pin to a stream file, directly for a copy or through the MPEG audio encoder.
// PlanStreamCopy must have run, as it sets the audio mode and the file path. Returns 0 on success,
// 99 when the encoder is missing or too old, and other codes for file and connection failures,
// which also save the graph to tx_error.grf.
int tlxCompressProfile::BuildAudioSection(IGraphBuilder* g, IPin* audio) {
    DirectShow::xBaseFilter writer;
    const auto writerFails = [&](int code) {
        graphsteps::SaveGraph(g, u"tx_error.grf");
        return code;
    };
    DWORD error = ERROR_SUCCESS;
    // Begin comes before the writer is set up because the writer is given the stream's temporary
    // name, not the final path of the audio file.
    if (!m_run->audioStream.Begin(m_run->audioFile.GetPath(), error)) {
        LogFolderUnwritable(m_run->audioFile.GetPath(), error);
        return writerFails(8);
    }
    if (!AddFilterByClass(writer, CLSID_MakerEsFileWriter, "Quorvane MPEG-Audio File") ||
        !graphsteps::SetFileName(writer.Get(), xFilePath(m_run->audioStream.Temporary()))) {
        ConvertLog.ErrorText(kAudioStreamUnwritableText, "The audio stream file cannot be written: %s",
                             UserPathFromSystem(m_run->audioFile.GetPath()).c_str());
        return writerFails(8);
    }
    // Only a plain copy skips the encoder; any other audio mode goes through it.
    if (m_run->streamCopy.audioMode == StreamCopyInfo::ModeCopy) {
        if (!graphsteps::Connect(g, audio, graphsteps::Pin(writer.Get(), PINDIR_INPUT, 0)))
            return writerFails(11);
        return 0;
    }
    ConvertLog.Info("Adding Audio Encoder Filter");
    DirectShow::xBaseFilter encoder;
    if (!AddFilterByClass(encoder, CLSID_MakerMpegAudioEncoder, "Quorvane MPEG Audio Encoder")) {
        ConvertLog.Error("Could not find Audio Encoder filter");
        return 99;
    }
    ComPtr<maker::filters::IMpegAudioEncoderConfig> config;
    int version = 0;
    // Stays false when the query fails, yields no interface, cannot read the version or throws, so
    // all of these end in the version test below. Version 4001 is still refused and 4002 is the
    // first one accepted.
    bool versionRead = false;
    try {
        versionRead =
            encoder.Get()->QueryInterface(IID_IMpegAudioEncoderConfig, reinterpret_cast<void**>(&config)) >= 0 &&
            config && config->GetVersion(&version) >= 0;
    } catch (...) {
        ConvertLog.Warning("Exception calling Audio Encoder");
    }
    // An encoder that cannot be told the target's sample rate would write a stream the target
    // does not take: the job fails instead.
    if (!versionRead || version <= 4001) {
        ConvertLog.Error("Wrong Version of Audio Encoder installed");
        return 99;
    }
    config->SetInternalResampling(ReadSettingInt(ProductKey, "InternalResampling", 1));
    const OutputSound& sound = Output().sound;
    // The format's own rate is used, or 48000 when it names none. A format at 44100 that allows 48
    // kHz moves to 48000 only when the Allow48kHzVCD setting is also non-zero; the setting has no
    // effect on formats that do not allow it.
    int rate = sound.sampleRate > 0 ? sound.sampleRate : 48000;
    if (sound.allows48kHz) {
        if (ReadSettingInt(ProductKey, "Allow48kHzVCD", 0) != 0) {
            ConvertLog.Info("Allow 48kHz VCD");
            rate = 48000;
        }
    }
    // Rate and bit rate are set before the pins are connected, because connecting is when the
    // filters agree on the stream's format.
    config->SetOutputSampleRate(rate);
    // The profile's sizes count the audio at its rate: the encoder writes that rate.
    if (config->SetBitrate(GetBitrate(true)) < 0)
        ConvertLog.WarningText(IDS_AUDIO_ENCODER_KEEPS_OWN_BIT, "The audio encoder keeps its own bit rate.");
    // Code 7 is the link from the source to the encoder and 8 the link from the encoder to the
    // writer. Code 8 is also returned when the stream file cannot be written, so the log is needed
    // to tell these apart.
    if (!graphsteps::Connect(g, audio, graphsteps::Pin(encoder.Get(), PINDIR_INPUT, 0)))
        return writerFails(7);
    if (!graphsteps::Connect(g, graphsteps::Pin(encoder.Get(), PINDIR_OUTPUT, 0),
                             graphsteps::Pin(writer.Get(), PINDIR_INPUT, 0)))
        return writerFails(8);
    return 0;
}

// Reads the media types the video pin offers and returns the source's width, 0 when unknown. The
// caller presets both flags: `converter` is only ever cleared here and `passThrough` only ever
// set. As a side effect it may change DVDImageWidth, which PlanStreamCopy reads afterwards.
int32_t tlxCompressProfile::ReadVideoSource(IPin* video, bool& converter, bool& passThrough) {
    int32_t sourceWidth = 0;
    xArray<DirectShow::xMediaType> types;
    DirectShow::iPin pin(video);
    pin.EnumMediaTypes(types);
    // With no types to look at, the width stays 0 and the caller's preset `converter` stands, so a
    // colour converter will be inserted.
    if (types.GetSize() == 0) {
        ConvertLog.Warning("No MediaTypes found!");
    } else {
        for (int i = 0; i < types.GetSize(); ++i) {
            // The first type that has a subtype decides the width, and the loop ends there. The
            // returned width is the source's own even when the disc sets DVDImageWidth: a 704
            // source on a 720 disc returns 704 and sets 720. A width such as 1280 leaves
            // DVDImageWidth alone when the disc gives none.
            if (types[i].subtype == GUID_NULL)
                continue;
            const int32_t width = VideoWidth(types[i]);
            sourceWidth = width;
            // The titles of one disc share its width; the first title's source sets it.
            if (m_run->disc.width == 704 || m_run->disc.width == 720) {
                DVDImageWidth = m_run->disc.width;
                ConvertLog.Info("Setting DVD Image Width %d", DVDImageWidth);
            } else if (width == 704 || width == 720) {
                DVDImageWidth = width;
                ConvertLog.Info("Setting DVD Image Width %d", width);
            }
            break;
        }
        // Stops at the first type that is not RGB555, since the encoder can then be tried without
        // a colour converter. If RGB555 is all that is offered, `converter` stays true. Cinepak is
        // noticed only when no other usable type comes before it: RGB555 then cvid sets
        // `passThrough` and clears `converter`.
        for (int i = 0; i < types.GetSize(); ++i) {
            if (SubtypeIsFourCC(types[i].subtype, "cvid")) {
                ConvertLog.Info("found Cinepak");
                passThrough = true;
            }
            if (types[i].subtype != MEDIASUBTYPE_RGB555) {
                ConvertLog.Info("found an connectable Pin");
                converter = false;
                break;
            }
        }
    }
    return sourceWidth;
}

// Decides for each stream whether it is copied, requantised or encoded, and records the picture
// the job will make. It needs the source picture and the width from ReadVideoSource, and must run
// before either section is built because they take their modes and file paths from here.
void tlxCompressProfile::PlanStreamCopy(const xFilePath& destination, IPin* video, IPin* audio, int32_t sourceWidth) {
    m_run->streamCopy.Reset();
    m_run->streamCopy.destination = destination;
    m_run->streamCopy.videoType = graphsteps::StreamTypeOf(video);
    m_run->streamCopy.audioType = graphsteps::StreamTypeOf(audio);
    CheckStreamCopy(m_run->streamCopy);
    // A stream of another shape or width than its disc's titles is encoded into theirs.
    const OutputPicture& picture = Output().picture;
    // On a disc with fixed titles, a 4:3 stream meeting wide titles, or a 704 stream meeting
    // titles 720 wide, loses its copy or requantise mode. A disc width of 0 is unknown and is not
    // compared, nor is the width for formats that do not take it from the profile.
    if (m_run->disc.Fixed() && m_run->streamCopy.videoMode != StreamCopyInfo::ModeEncode &&
        (m_run->disc.wide != (m_run->sourcePicture.Wide() ? 1 : 0) ||
         (picture.widthFromProfile && m_run->disc.width && m_run->disc.width != sourceWidth))) {
        ConvertLog.Info("The video is encoded into the picture of the disc's titles");
        m_run->streamCopy.videoMode = StreamCopyInfo::ModeEncode;
    }
    // This is the width for an encoded picture; 0 means that the format does not take it from the
    // profile. A copied or requantised stream keeps the source's shape and width, so both are
    // overwritten below. For an encoded one ConfigureEncoder fills in `made.wide` later.
    m_run->made.width = picture.widthFromProfile ? DVDImageWidth : 0;
    if (m_run->streamCopy.videoMode != StreamCopyInfo::ModeEncode) {
        m_run->made.wide = picture.mayBeWide && m_run->sourcePicture.Wide() ? 1 : 0;
        if (picture.widthFromProfile)
            m_run->made.width = sourceWidth;
    }
    m_run->videoFile = m_run->streamCopy.videoFile;
    m_run->audioFile = m_run->streamCopy.audioFile;
}

// Builds the chain from the video pin to the stream file: optional colour converter, optional
// pass-through filter, then encoder or requantiser, then writer. A copy joins the pin straight to
// the writer. The filters are created and configured first and connected afterwards. Returns 0 on
// success, 99 when the encoder is missing or cannot be configured, and 2 to 10 for file and
// connection failures.
int tlxCompressProfile::BuildVideoSection(IGraphBuilder* g, IPin* video, bool converter, bool passThrough) {
    DirectShow::xBaseFilter nullFilter, encoder, videoWriter;
    const auto fails = [&](int code) {
        graphsteps::SaveGraph(g, u"tx_error.grf");
        return code;
    };
    if (passThrough) {
        ConvertLog.Info("Adding Quorvane NULL-Transform-Filter");
        if (!AddFilterByClass(nullFilter, CLSID_MakerPassThrough, "Quorvane NULL-Transform-Filter")) {
            ConvertLog.Info("NULL-Transform-Filter not found");
            // The pass-through filter is optional: clearing the flag makes the connections below
            // leave it out instead of failing the job.
            passThrough = false;
        }
    }
    if (m_run->streamCopy.videoMode == StreamCopyInfo::ModeEncode) {
        ConvertLog.Info("Adding MPEG Video Encoder Filter");
        if (!AddFilterByClass(encoder, CLSID_MakerMpegVideoEncoder, "Quorvane MPEG Video Encoder")) {
            ConvertLog.Error("Lumecta Video Encoder not found. Please reinstall.");
            return 99;
        }
        if (!ConfigureEncoder(encoder.Get())) {
            ConvertLog.Error("Could not configure encoder");
            return 99;
        }
    } else if (m_run->streamCopy.videoMode == StreamCopyInfo::ModeRequant) {
        ConvertLog.Info("Adding MPEG Video Requant Filter");
        ComPtr<maker::filters::IMpegRequantConfig> requant;
        if (!AddFilterByClass(encoder, CLSID_MakerRequantiser, "Quorvane MPEG Video Requantiser") ||
            encoder.Get()->QueryInterface(IID_IMpegRequantConfig, reinterpret_cast<void**>(&requant)) < 0 || !requant ||
            requant->SetFactor(EncodingFactor) < 0)
            ConvertLog.Error("Could not configure requant filter");
    }
    DWORD error = ERROR_SUCCESS;
    // As with the audio, the temporary name exists only after Begin, and the writer needs it
    // before it is connected.
    if (!m_run->videoStream.Begin(m_run->videoFile.GetPath(), error)) {
        LogFolderUnwritable(m_run->videoFile.GetPath(), error);
        return fails(9);
    }
    if (!AddFilterByClass(videoWriter, CLSID_MakerEsFileWriter, "Quorvane MPEG-Video File") ||
        !graphsteps::SetFileName(videoWriter.Get(), xFilePath(m_run->videoStream.Temporary()))) {
        ConvertLog.ErrorText(kVideoStreamUnwritableText, "The video stream file cannot be written: %s",
                             UserPathFromSystem(m_run->videoFile.GetPath()).c_str());
        return fails(9);
    }
    IPin* const writerIn = graphsteps::Pin(videoWriter.Get(), PINDIR_INPUT, 0);
    // These take the first pin of the given direction, which is enough for the single-stream
    // filters of this chain.
    const auto in = [](DirectShow::xBaseFilter& f) { return graphsteps::Pin(f.Get(), PINDIR_INPUT, 0); };
    const auto out = [](DirectShow::xBaseFilter& f) { return graphsteps::Pin(f.Get(), PINDIR_OUTPUT, 0); };
    if (m_run->streamCopy.videoMode == StreamCopyInfo::ModeCopy) {
        if (!graphsteps::Connect(g, video, writerIn))
            return fails(10);
    } else {
        // ForceColorConverter inserts the converter even when the source offers a type other than
        // RGB555. Each link returns its own code, 2 to 5 with the converter and 6 to 8 without it,
        // so the code logged by BuildGraph tells which link failed.
        if (converter || ForceColorConverter) {
            ConvertLog.Info("need a color space converter");
            ConvertLog.Info("Adding Color Space Converter Filter");
            DirectShow::xBaseFilter csc;
            AddFilterByClass(csc, graphsteps::kColourConverter, "Color Space Converter");
            ConvertLog.Info("Connecting Sample Grabber and Color Space Converter");
            if (!graphsteps::Connect(g, video, in(csc)))
                return fails(2);
            if (passThrough) {
                ConvertLog.Info("Connecting Color Space Converter with Nullfilter");
                if (!graphsteps::Connect(g, out(csc), in(nullFilter)))
                    return fails(3);
                ConvertLog.Info("Connecting Nullfilter with Video Encoder");
                if (!graphsteps::Connect(g, out(nullFilter), in(encoder)))
                    return fails(4);
            } else {
                ConvertLog.Info("Connecting Color Space Converter with Video Encoder");
                if (!graphsteps::Connect(g, out(csc), in(encoder)))
                    return fails(5);
            }
        } else {
            if (DbgLevelEnabled(DBG_TRACE, 1))
                graphsteps::SaveGraph(g, u"tx_video.grf");
            if (passThrough) {
                ConvertLog.Info("Connecting Video Pin with Null Filter");
                if (!graphsteps::Connect(g, video, in(nullFilter)))
                    return fails(6);
                ConvertLog.Info("Connecting Video Encoder");
                if (!graphsteps::Connect(g, out(nullFilter), in(encoder)))
                    return fails(7);
            } else {
                ConvertLog.Info("Connecting Video Encoder");
                if (!graphsteps::Connect(g, video, in(encoder)))
                    return fails(8);
            }
        }
        // The output is connected last for the encoder and the requantiser alike, since a
        // transform filter generally knows its output type only once its input is connected.
        if (!graphsteps::Connect(g, out(encoder), writerIn))
            return fails(9);
    }
    return 0;
}

// Runs the steps for an MPEG target in a fixed order: find the pins' graph, read the source, plan
// the streams, ask about existing files, then build video and audio. Returns 0 on success and 1
// when overwriting is declined; BuildGraph adds its general message only to codes above 1, so a
// refusal is not reported as a failure.
int tlxCompressProfile::BuildCompressSection(const xFilePath& destination, IPin* video, IPin* audio, int32_t, int32_t) {
    // The graph is taken from the pins, not from the job, because a caller's pins may live in the
    // caller's own graph. Without a video pin the audio pin must lead to it.
    IGraphBuilder* g = graphsteps::GraphOf(video ? video : audio);
    if (!g) {
        ConvertLog.ErrorText(IDS_SOURCE_PINS_BELONG_NO_FILTER, "The source pins belong to no filter graph.");
        return 99;
    }
    m_run->sectionGraph = g;
    // Resets the section's graph on every way out, including the early returns. Left set, it would
    // make AddFilterByClass put later filters into a graph this section no longer works on.
    struct ClearSection {
        IGraphBuilder*& graph;
        ~ClearSection() { graph = nullptr; }
    } clearSection{m_run->sectionGraph};

    // A converter is assumed necessary until ReadVideoSource finds a type that does without one.
    bool converter = true;
    bool passThrough = UseNullFilter != 0;
    const int32_t sourceWidth = video ? ReadVideoSource(video, converter, passThrough) : 0;
    PlanStreamCopy(destination, video, audio, sourceWidth);
    // Asked after planning, because only then are the stream file paths known, and before a filter
    // is created or a file begun, so a refusal leaves nothing to undo. Empty paths and files that
    // do not exist are left out of the question.
    if (!m_run->overwrite && !m_run->extra) {
        std::vector<CString> existing;
        for (const xFilePath* path : {&destination, const_cast<const xFilePath*>(&m_run->videoFile),
                                      const_cast<const xFilePath*>(&m_run->audioFile)})
            if (!path->IsEmpty() && path->IsFile())
                existing.push_back(path->GetPath());
        if (!MayOverwrite(existing, m_run->questionOwner, m_run->ask))
            return 1;
    }

    if (video) {
        // Video goes first, and its failure ends the section before any audio filter or file is
        // made.
        if (const int failed = BuildVideoSection(g, video, converter, passThrough); failed != 0)
            return failed;
    }
    if (audio)
        return BuildAudioSection(g, audio);
    ConvertLog.WarningRes(IDS_NO_AUDIO_STREAM, "No audio stream: the video is converted alone.");
    return 0;
}

// Finds the job's pins in order of precedence: the caller's own, then a DVD title, then a file.
// Returns 0 on success, -1 when the DVD list or source fails, and 1 when a separate audio file has
// no sound. A file with missing pins still returns 0; BuildGraph looks at the pins itself.
int tlxCompressProfile::BuildSourceSection(ConvertJob& job, IPin*& video, IPin*& audio) {
    IGraphBuilder* g = Builder();
    // The caller's video pin alone selects this branch, and its audio pin may be null. The run's
    // own source pins stay null here, as nothing was opened.
    if (job.videoPin) {
        video = job.videoPin;
        audio = job.audioPin;
    } else if (m_run->dvdSource.isDVDSource) {
        // Only a title given as a set of VOBs needs a list file. The previous list is removed
        // before the new one is written, and the new path is recorded in the run only once writing
        // has succeeded.
        if (m_run->dvdSource.vobs.GetSize() > 0) {
            RemoveListFile();
            if (!m_run->dvdSource.WriteListFile(job.tempFolder, "Generating DVD List File", ConvertLog)) {
                ConvertLog.ErrorRes(IDS_LISTFILE_COULD_NOT_CREATED, m_run->dvdSource.listfile);
                return -1;
            }
            m_run->listFile = m_run->dvdSource.listfile;
            m_run->dvdSource.targetfolder = job.destination.GetDirectory();
        }
        DbgTrace(1, "Adding Dvd Source");
        if (!graphsteps::AddDvdSource(g, job.source, m_run->dvdSource, m_run->sourceVideo, m_run->sourceAudio)) {
            DbgTrace(1, "Adding Dvd Source FAILED");
            return -1;
        }
        video = m_run->sourceVideo;
        audio = m_run->sourceAudio;
    } else {
        DbgTrace(1, "Adding Stream Source");
        graphsteps::AddSourceFile(g, job.source, m_run->sourceVideo, m_run->sourceAudio); // missing pins show below
        video = m_run->sourceVideo;
        audio = m_run->sourceAudio;
        // A separate audio file is the conversion's audio; the video file's own sound stays unused.
        if (!job.altSource.IsEmpty() && !(job.altSource == job.source)) {
            DbgTrace(1, "Adding Audio Source");
            IPin* altVideo = nullptr;
            IPin* altAudio = nullptr;
            graphsteps::AddSourceFile(g, job.altSource, altVideo, altAudio);
            if (!altAudio) {
                ConvertLog.ErrorText(IDS_AUDIO_FILE_HOLDS_NO_SOUND,
                                     "The audio file %s holds no sound that can be read.",
                                     UserPathFromSystem(job.altSource.GetPath()).c_str());
                return 1;
            }
            ConvertLog.Info("Audio from %s", UserPathFromSystem(job.altSource.GetPath()).c_str());
            // Replaces the pin in the run record as well, so that both name the sound actually
            // converted. The separate file's video pin is not used.
            audio = m_run->sourceAudio = altAudio;
        }
    }
    return 0;
}

// The shape of a disc's fixed titles overrides the source's: a 16:9 source on a disc whose titles
// are not wide gives false. ConfigureEncoder builds its record from this answer, which keeps all
// titles in one shape.
bool tlxCompressProfile::WidePicture() const {
    return m_run->disc.Fixed() ? m_run->disc.wide == 1 : m_run->sourcePicture.Wide();
}

namespace {
// The shape of a job's source pictures: a DVD title's from its aspect code, a file's as its video pin
// `video` tells it (else as the media layer reads the file); unknown for a caller's pins, which bring
// pictures of the caller's making.
SourcePicture SourcePictureOf(const ConvertJob& job, IPin* video) {
    SourcePicture picture;
    if (job.videoPin)
        return picture;
    if (job.dvdSource.isDVDSource) {
        // Aspect code 3 means 16:9 and any other code is taken as 4:3, so a DVD title's shape
        // always counts as known.
        picture.aspectX = job.dvdSource.aspect == 3 ? 16 : 4;
        picture.aspectY = job.dvdSource.aspect == 3 ? 9 : 3;
        return picture;
    }
    if (job.source.IsEmpty() || !video)
        return picture;
    // The source has read the file already: opening it again cost a short conversion 1 % of its time.
    tlx::dshow::PictureShape shape;
    // The pin is asked first, and the file is read only when the pin does not offer the interface.
    // The query adds a reference, hence the Release. If neither way gives a shape, the picture
    // stays unknown.
    IPictureShapeSource* known = nullptr;
    if (SUCCEEDED(video->QueryInterface(IID_IPictureShapeSource, reinterpret_cast<void**>(&known))) && known) {
        known->GetPictureShape(&shape);
        known->Release();
    } else {
        shape = tlx::dshow::ReadPictureShape(LinuxPathOf(job.source.GetPath()));
    }
    if (shape.Known()) {
        picture.aspectX = shape.aspectX;
        picture.aspectY = shape.aspectY;
        picture.rotation = shape.rotation;
    }
    return picture;
}
} // namespace

// Builds the whole graph of one job: source section, checks on what it delivered, optional sample
// grabber, then the target's compression section. Returns 0 on success, -1 without a graph or when
// the DVD source fails, and a positive code otherwise. The steps share their results through the
// run record, so their order matters.
int tlxCompressProfile::BuildGraph(ConvertJob& job) {
    IGraphBuilder* g = Builder();
    if (!g)
        return -1;
    // The record is filled afresh for each job, so that no shape, disc or pin of an earlier one
    // leaks in. The DVD description is copied because BuildSourceSection writes the list file's
    // path and target folder into it; the job's own copy stays as it was.
    m_run->sourcePicture = {};
    m_run->disc = job.disc;
    m_run->made = {};
    m_run->dvdSource = job.dvdSource;
    m_run->sourceVideo = m_run->sourceAudio = nullptr;
    IPin* video = nullptr;
    IPin* audio = nullptr;
    if (const int source = BuildSourceSection(job, video, audio); source != 0)
        return source;
    // Needs the video pin, so it follows the source section, and it must come before the
    // compression section, which uses the shape to choose between copying and encoding.
    m_run->sourcePicture = SourcePictureOf(job, video);
    // A file whose video no decoder on this machine reads stops here, naming the file and the codec.
    if (video && !job.videoPin && !m_run->dvdSource.isDVDSource) {
        if (const CString codec = graphsteps::CodecNoFilterTakes(video); !codec.IsEmpty()) {
            LogUndecodableVideo(job.source, codec);
            return 1;
        }
    }

    DbgTrace(1, "Query Formats");
    int64_t total = 0;
    // A caller's pins may play a part of their file, and a DVD title's length is the disc's word.
    m_run->lengthKnown = !job.videoPin && !m_run->dvdSource.isDVDSource;
    // Stays false until a grabber is really in the graph, since without one no picture would be
    // seen arriving.
    m_run->picturesExpected = false;
    m_run->sourceName = UserPathFromSystem(job.source.GetPath()).c_str();
    if (m_run->dvdSource.isDVDSource) {
        // The total is in units of 100 ns. A title of 5400 seconds gives 54,000,000,000, beyond 32
        // bits, which is why the cast comes before the multiplication.
        total = static_cast<int64_t>(m_run->dvdSource.lengthinseconds) * 10000000;
    } else if (video) {
        // A pin that cannot tell its duration leaves the total at 0, as does a source with sound
        // only.
        ComPtr<IMediaSeeking> seeking;
        LONGLONG duration = 0;
        if (video->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seeking)) >= 0 && seeking &&
            seeking->GetDuration(&duration) >= 0)
            total = duration;
    }
    SetTotal(total);

    DirectShow::xSampleGrabber grabber;
    if (!video && !audio) {
        // Nothing to convert: the cause in the user's language, naming the file.
        ConvertLog.Error("%s", static_cast<LPCSTR>(DES::DescribeMediaFailure(job.source.GetPath())));
        return 1;
    }
    const OutputFormat& format = Output();
    if (!video && format.kind == OutputKind::Mpeg) {
        // A disc's film needs a picture: the sound alone would be encoded only for the multiplexer to
        // refuse it, so the file and the cause are said now, once.
        CString text, cause;
        if (!text.LoadString(kNoPictureText))
            text = "%s has no picture, and the %s format needs one.";
        cause.Format(text, job.source.FileName, format.name);
        ConvertLog.Error("%s", static_cast<LPCSTR>(cause)); // the cause in the user's language alone
        return 1;
    }
    if (!video) {
        // A sound-only source is converted as sound only: noted, not asked about.
        CString pattern, text;
        if (!pattern.LoadString(IDS_PROGRAM_ERROR))
            pattern = "%s:";
        text.Format(pattern, "No video pin, only audio encoding?");
        ConvertLog.Info("%s", static_cast<LPCSTR>(text));
    } else if (job.grabberCallback) {
        m_run->sectionGraph = g;
        // The grabber is spliced in by making its output pin the new `video`, so the compression
        // section connects to it as if it were the source. If it cannot be created or added, the
        // original pin is kept and the job goes on without measuring.
        if (grabber.Create(nullptr) && graphsteps::AddFilter(g, grabber.iBaseFilter::Get(), "grab")) {
            graphsteps::Connect(g, video, graphsteps::Pin(grabber.iBaseFilter::Get(), PINDIR_INPUT, 0));
            grabber.iSampleGrabber::SetCallback(job.grabberCallback, 0);
            video = graphsteps::Pin(grabber.iBaseFilter::Get(), PINDIR_OUTPUT, 0);
            ExpectFirstSample();
            // Pictures are expected only of plain files, whose length is known; a caller's pins
            // and DVD titles are left out.
            m_run->picturesExpected = m_run->lengthKnown;
        }
        m_run->sectionGraph = nullptr;
    }

    DbgTrace(1, "Build Compress Section");
    int result = 0;
    switch (format.kind) {
    case OutputKind::Mpeg: {
        // The count is taken before building so that a failure which logged its own error can be
        // told from a silent one. A missing encoder returns 99 with an error already logged and
        // gets no second message; a connection that fails without logging gets the general one.
        const unsigned errors = ConvertLog.ErrorCount();
        result = BuildCompressSection(job.destination, video, audio, job.sectionArg1, job.sectionArg2);
        ConvertLog.Info("BuildCompressSection returns %d", result);
        if (result > 1 && ConvertLog.ErrorCount() == errors) { // a failure that said its cause is not said twice
            // The extension may be null, and it is lowered so that ".MOV" also selects the
            // QuickTime text.
            CString ext = job.source.Extension ? job.source.Extension : "";
            ext.MakeLower();
            ConvertLog.ErrorRes(ext == ".mov" || ext == ".qt" ? 5106 : 5110,
                                "The conversion graph could not be built.");
        }
        break;
    }
    case OutputKind::Avi:
        // An AVI file is made with its video compressed: without a compressor, or with "Compress
        // video" switched off, nothing is built.
        if (!ChooseDefaultVideoCompressor() || !aviProfile.CompressVideo) {
            ConvertLog.ErrorRes(
                5101, static_cast<LPCSTR>(ResourceFormat(
                          kAviVideoNotCompressedText, "An AVI file is made with its video compressed: choose a video "
                                                      "compressor and tick \"Compress video\" on the AVI page of the "
                                                      "encoding options.")));
            return 1;
        }
        // Must succeed first, as the section below writes to the temporary file of this output
        // instead of the destination itself.
        if (!BeginFileOutput(job.destination))
            return 1;
        // Handed over before the section is built, so that the AVI profile knows the source's
        // rotation while it builds.
        aviProfile.turn = m_run->sourcePicture.rotation;
        result = aviProfile.BuildCompressSection(xFilePath(m_run->fileOutput.Temporary()), video, audio,
                                                 job.sectionArg1, nullptr);
        ConvertLog.Info("BuildCompressSection returns %d", result);
        // The section's code picks the message: 3 is the video compressor, 8 to 10 are the audio
        // links, and any other non-zero value gets the general text.
        if (result == 3)
            ConvertLog.ErrorRes(IDS_AVI_VIDEO_NOT_TAKEN, "The video compressor does not take the source's video.");
        else if (result >= 8 && result <= 10)
            ConvertLog.ErrorRes(IDS_AVI_AUDIO_NOT_CONNECTED, "The audio could not be connected to the AVI file.");
        else if (result != 0)
            ConvertLog.ErrorRes(IDS_AVI_SECTION_FAILED, "The AVI file section could not be built.");
        break;
    // Written through a temporary file like the AVI target, but its failure code is passed on
    // without a message from here.
    case OutputKind::WindowsMedia:
        if (!BeginFileOutput(job.destination))
            return 1;
        result = wmvProfile.BuildCompressSection(xFilePath(m_run->fileOutput.Temporary()), video, audio,
                                                 job.sectionArg1, nullptr);
        break;
    case OutputKind::Real:
        // This profile receives the destination itself; no temporary output is begun for it.
        result = realProfile.BuildCompressSection(job.destination, video, audio, job.sectionArg1, nullptr);
        break;
    // Without a target kind nothing is built and the result stays 0.
    case OutputKind::None:
        break;
    }

    // The dump is made after the section whatever its result, so at this trace level a graph that
    // failed halfway can be inspected too.
    if (DbgLevelEnabled(DBG_TRACE, 1)) {
        graphsteps::SaveGraph(g, u"app.grf");
        ConvertLog.Info("FilterGraph:\n%s", static_cast<LPCSTR>(graphsteps::DescribeFilters(g)));
    }
    return result;
}
