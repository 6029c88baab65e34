// The stream-copy decision of a profile.
#include "convert/ConvertLog.h"
#include "convert/tlxCompressProfile.h"

#include "foundation/Settings.h"

namespace {

bool IsMpegAudio(StreamType::Kind k) {
    return k == StreamType::Mpeg1AudioPayload || k == StreamType::Mpeg2Audio;
}

} // namespace

bool tlxCompressProfile::CheckVideoCopy(StreamCopyInfo& info) const {
    const StreamType& v = info.videoType;
    const int32_t w = v.width, h = v.height;
    if (w == 0 || h == 0)
        return false;
    bool sizeOk = false;
    const MPEGProfile* window = nullptr;
    if (VideoFormat == FormatDVD && v.kind == StreamType::Mpeg2Video) {
        sizeOk = (w == 352 || w == 704 || w == 720) && (h == 576 || h == 480);
        if (!sizeOk && AllowNonStandardResolutions == 1) {
            sizeOk = true;
            if (w == 480 && (h == 576 || h == 480))
                convertlog::Warning("Warning: DirectCopy SVCD resolution for DVD");
        } else if (!sizeOk && AllowNonStandardResolutions == 2) {
            sizeOk = true;
            convertlog::Warning("Warning: DirectCopy Incompatible resolution for DVD: %d x %d", w, h);
        }
        info.videoKind = 2;
        window = &dvdProfile;
    } else if (VideoFormat == FormatSVCD && v.kind == StreamType::Mpeg2Video) {
        sizeOk = w == 480 && (h == 576 || h == 480);
        window = &svcdProfile;
    } else if (VideoFormat == FormatVCD && (v.kind == StreamType::Mpeg1Video || v.kind == StreamType::Mpeg1Payload)) {
        sizeOk = w == 352 && (h == 288 || h == 240);
        window = &vcdProfile;
    } else {
        return false;
    }
    if (!sizeOk)
        return false;
    int32_t low = 0, high = 0;
    window->GetRange(low, high);
    const bool rateOk = low <= v.bitrate && v.bitrate < high;
    if (rateOk) {
        info.videoMode = StreamCopyInfo::ModeCopy;
        convertlog::Info("StreamCopyVideo OK!");
    } else {
        convertlog::Info("DirectStreamCopyVideo not possible! ResolutionOk: %d (%dx%d) / bitrateOk: %d (%d)", 1, w, h,
                         0, v.bitrate);
    }
    if (AllowRequantVideo) {
        info.videoMode = StreamCopyInfo::ModeRequant;
        convertlog::Info("Requant OK! (Overriding StreamCopy)");
    }
    return true;
}

bool tlxCompressProfile::CheckAudioCopy(StreamCopyInfo& info) const {
    const StreamType& a = info.audioType;
    convertlog::Info("Checking StreamCopyAudio");
    bool ok = false;
    if (VideoFormat == FormatDVD) {
        // PCM is never copied into an MPEG audio stream: it is encoded.
        if (IsMpegAudio(a.kind))
            ok = a.sampleRate == 48000 && a.layer == 2;
        else if (a.kind == StreamType::Ac3)
            ok = a.sampleRate == 48000;
        if (ok)
            info.audioKind = a.kind == StreamType::Ac3 ? StreamCopyInfo::AudioKindAc3 : StreamCopyInfo::AudioKindMpeg;
    } else if (IsMpegAudio(a.kind)) {
        // VCD and SVCD players take layer II at 44.1 kHz (48 kHz when the user allows it); other
        // targets take MPEG-2 audio only.
        const bool vcdLike = VideoFormat == FormatVCD || VideoFormat == FormatSVCD;
        const bool rateOk =
            a.sampleRate == 44100 || (a.sampleRate == 48000 && ReadSettingInt(ProductKey, "Allow48kHzVCD", 0) != 0);
        ok = vcdLike ? a.layer == 2 && rateOk : a.kind == StreamType::Mpeg2Audio;
    }
    if (!ok) {
        convertlog::Info("StreamCopyAudio not possible!");
        return false;
    }
    info.audioMode = StreamCopyInfo::ModeCopy;
    convertlog::Info("StreamCopyAudio OK!");
    return true;
}

bool tlxCompressProfile::CheckStreamCopy(StreamCopyInfo& info) const {
    if (AllowDirectVideo && info.videoType.kind != StreamType::None) {
        convertlog::Info("Checking StreamCopyVideo");
        CheckVideoCopy(info);
    }
    bool copiedAc3 = false;
    if (AllowDirectAudio && info.audioType.kind != StreamType::None)
        copiedAc3 = CheckAudioCopy(info) && info.audioKind == StreamCopyInfo::AudioKindAc3;
    if (VideoFormat == FormatDVD) {
        if (info.videoMode != StreamCopyInfo::ModeCopy)
            info.videoKind = 2;
        if (info.audioMode != StreamCopyInfo::ModeCopy)
            info.audioKind = StreamCopyInfo::AudioKindMpeg;
    }
    if (!info.destination.IsEmpty()) {
        info.videoFile = info.destination;
        info.videoFile.RenameExtension("mpv");
        info.audioFile = info.destination;
        info.audioFile.RenameExtension(copiedAc3 ? "ac3" : "mpa");
    }
    return true;
}
