/*
 * Gives the output profiles their display texts and two stored forms, a keyed one and a binary
 * stream. Both hold the stream flags, the master stream and the two encoders; only the stream form
 * calls SerializeExtra, through which a derived profile adds its own fields.
 */
#include "convert/dsuCompressProfiles.h"

#include "convert/KeyedValue.h"

CString dsuOutputProfile::GetDisplayText(int column) {
    switch (column) {
    case 0:
        return "PROFILE";
    case 1:
        return VideoEncoder.GetDisplayText(column);
    case 2:
        return "100%";
    case 3:
        return AudioEncoder.GetDisplayText(column);
    case 4:
        return AudioEncoder.GetFormatText();
    default:
        return CString();
    }
}

void dsuOutputProfile::Serialize(iArchive* archive) {
    KeyedValue<1>(archive, "CompressVideo", CompressVideo);
    KeyedValue<1>(archive, "CompressAudio", CompressAudio);
    KeyedValue<4>(archive, "MasterStream", MasterStream);
    archive->SerializeChild("VideoEncoder", &VideoEncoder);
    archive->SerializeChild("AudioEncoder", &AudioEncoder);
}

// Reading must mirror writing step by step: count, flags as 32-bit integers, master stream, extra
// fields, then video and audio encoder. A count other than 1 throws before any field changes.
void dsuOutputProfile::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar.WriteCount(1);
        ar << static_cast<int32_t>(CompressVideo ? 1 : 0) << static_cast<int32_t>(CompressAudio ? 1 : 0)
           << MasterStream;
    } else {
        if (ar.ReadCount() != 1)
            AfxThrowArchiveException(CArchiveException::badSchema);
        int32_t video = 0, audio = 0;
        ar >> video >> audio >> MasterStream;
        CompressVideo = video != 0;
        CompressAudio = audio != 0;
    }
    SerializeExtra(ar);
    VideoEncoder.Serialize(ar);
    AudioEncoder.Serialize(ar);
}

bool dsuOutputProfile::IsAvailable(CString*) const {
    return true;
}

void dsuWMVCompressProfile::SerializeExtra(CArchive& ar) {
    if (ar.IsStoring())
        ar << WmVersion << WmSecond;
    else
        ar >> WmVersion >> WmSecond;
}

// The reason is optional; a null pointer just skips it.
bool dsuRealVideoCompressProfile::IsAvailable(CString* why) const {
    if (why)
        *why = "RealVideo not supported in this version.";
    return false;
}
