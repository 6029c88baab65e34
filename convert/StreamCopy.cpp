// The stream-copy decision of a profile.
#include "convert/ConvertLog.h"
#include "convert/OutputFormats.h"
#include "convert/tlxCompressProfile.h"

#include "foundation/Settings.h"

#include <algorithm>
#include <span>

namespace {

bool IsMpegAudio(StreamType::Kind k) {
    return k == StreamType::Mpeg1AudioPayload || k == StreamType::Mpeg2Audio;
}

// The source's video is MPEG video of the version the format's encoder writes.
bool IsMpegVideoOf(StreamType::Kind k, int32_t version) {
    // Version 1 accepts the elementary stream and the system-stream payload alike; with any other
    // version only MPEG-2 video passes.
    return version == 1 ? k == StreamType::Mpeg1Video || k == StreamType::Mpeg1Payload : k == StreamType::Mpeg2Video;
}

// Zero never matches, so a zero entry in a size list cannot let a stream of unknown size through.
bool Among(int32_t value, std::span<const int32_t> values) {
    return value != 0 && std::find(values.begin(), values.end(), value) != values.end();
}

} // namespace

// Returns true once kind and size fit, even when the bitrate does not; the decision itself is in
// info.videoMode, which the early returns leave as it was.
bool tlxCompressProfile::CheckVideoCopy(StreamCopyInfo& info) const {
    const StreamType& v = info.videoType;
    const int32_t w = v.width, h = v.height;
    if (w == 0 || h == 0)
        return false;
    const OutputFormat& format = Output();
    const OutputVideoCopy& copy = format.videoCopy;
    const MPEGProfile* window = CurrentMPEGProfile();
    // A first width of 0 marks a format that takes no video copy; without a current MPEG profile
    // there is no bitrate window to test against.
    if (!window || copy.widths[0] == 0 || !IsMpegVideoOf(v.kind, format.encoder.mpegVersion))
        return false;
    bool sizeOk = Among(w, copy.widths) && Among(h, copy.lines);
    if (!sizeOk && copy.otherSizesAllowed && AllowNonStandardResolutions == 1) {
        sizeOk = true;
        const OutputVideoCopy& svcd = OutputFormatOf(FormatSVCD).videoCopy;
        if (Among(w, svcd.widths) && Among(h, svcd.lines))
            ConvertLog.Warning("Warning: DirectCopy SVCD resolution for DVD");
    } else if (!sizeOk && copy.otherSizesAllowed && AllowNonStandardResolutions == 2) {
        sizeOk = true;
        ConvertLog.Warning("Warning: DirectCopy Incompatible resolution for DVD: %d x %d", w, h);
    }
    if (!sizeOk)
        return false;
    int32_t low = 0, high = 0;
    window->GetRange(low, high);
    // The upper bound is excluded: with a window of 1000000 to 2000000, a source at 1000000 passes
    // and one at 2000000 fails.
    const bool rateOk = low <= v.bitrate && v.bitrate < high;
    if (rateOk) {
        info.videoMode = StreamCopyInfo::ModeCopy;
        ConvertLog.Info("StreamCopyVideo OK!");
    } else {
        ConvertLog.Info("DirectStreamCopyVideo not possible! ResolutionOk: %d (%dx%d) / bitrateOk: %d (%d)", 1, w, h, 0,
                        v.bitrate);
    }
    // Requantising replaces a copy chosen above and also applies when the bitrate missed the
    // window, but kind and size must already have fitted.
    if (AllowRequantVideo) {
        info.videoMode = StreamCopyInfo::ModeRequant;
        ConvertLog.Info("Requant OK! (Overriding StreamCopy)");
    }
    return true;
}

bool tlxCompressProfile::CheckAudioCopy(StreamCopyInfo& info) const {
    const StreamType& a = info.audioType;
    ConvertLog.Info("Checking StreamCopyAudio");
    const OutputFormat& format = Output();
    const OutputSound& sound = format.sound;
    bool ok = false;
    if (sound.sampleRate == 0) {
        // Without a rate of its own the format copies MPEG-2 audio only.
        ok = sound.mpeg2AudioOnly && a.kind == StreamType::Mpeg2Audio;
    } else if (IsMpegAudio(a.kind)) {
        // Layer II at the format's rate (VCD and SVCD players take 48 kHz where the user allows it).
        const bool rateOk = a.sampleRate == sound.sampleRate || (sound.allows48kHz && a.sampleRate == 48000 &&
                                                                 ReadSettingInt(ProductKey, "Allow48kHzVCD", 0) != 0);
        // For a format rate of 44100, a 48000 Hz source needs both allows48kHz and a non-zero
        // setting; an unknown layer (0) fails.
        ok = a.layer == 2 && rateOk;
    } else if (a.kind == StreamType::Ac3) {
        ok = sound.copiesAc3 && a.sampleRate == sound.sampleRate;
    }
    // PCM is never copied into an MPEG audio stream: it is encoded.
    if (ok && format.notesStreamKinds)
        info.audioKind = a.kind == StreamType::Ac3 ? StreamCopyInfo::AudioKindAc3 : StreamCopyInfo::AudioKindMpeg;
    if (!ok) {
        ConvertLog.Info("StreamCopyAudio not possible!");
        return false;
    }
    info.audioMode = StreamCopyInfo::ModeCopy;
    ConvertLog.Info("StreamCopyAudio OK!");
    return true;
}

// The result is always true, so the decision has to be read from info. The modes are written only
// when a copy or requantising is chosen: info must start with ModeEncode, as after Reset, or an
// earlier job's choice remains.
bool tlxCompressProfile::CheckStreamCopy(StreamCopyInfo& info) const {
    if (AllowDirectVideo && info.videoType.kind != StreamType::None) {
        ConvertLog.Info("Checking StreamCopyVideo");
        CheckVideoCopy(info);
    }
    bool copiedAc3 = false;
    if (AllowDirectAudio && info.audioType.kind != StreamType::None)
        copiedAc3 = CheckAudioCopy(info) && info.audioKind == StreamCopyInfo::AudioKindAc3;
    if (Output().notesStreamKinds) {
        info.videoKind = 2;
        // Audio that will be encoded is noted as MPEG; copied audio keeps the kind CheckAudioCopy
        // gave it.
        if (info.audioMode != StreamCopyInfo::ModeCopy)
            info.audioKind = StreamCopyInfo::AudioKindMpeg;
    }
    // A destination movie.mpg gives movie.mpv with movie.mpa, or with movie.ac3 for copied AC-3.
    // An empty destination leaves both names untouched.
    if (!info.destination.IsEmpty()) {
        info.videoFile = info.destination;
        info.videoFile.RenameExtension("mpv");
        info.audioFile = info.destination;
        info.audioFile.RenameExtension(copiedAc3 ? "ac3" : "mpa");
    }
    return true;
}

bool tlxCompressProfile::CopiesDvdTitle(const CDVDSource& source) const {
    return source.isDVDSource && (source.useQuickCopy || source.useRequantDVD) && Output().copiesDvdTitle;
}
