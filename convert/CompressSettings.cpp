// The settings' construction, names and what they show.
#include "convert/CompressSettings.h"

#include "convert/ConvertLog.h"
#include "convert/EncodingOptionsFile.h"
#include "convert/OutputFormats.h"

#include "media/xSystemDeviceEnum.h"

// Runs while the owning settings are still being constructed, as the header creates these profiles
// with `this`, so the owner is only stored here and not read. The limits and the name are copied
// from the format's descriptor.
CompressSettings::MPEGProfile::MPEGProfile(CompressSettings* owner_, int32_t format_) : owner(owner_), format(format_) {
    const OutputBitrates& d = OutputFormatOf(format_).bitrates;
    minBitrate = d.min, maxBitrate = d.max;
    stdMinBitrate = d.stdMin, stdMaxBitrate = d.stdMax;
    bitrate = defaultBitrate = d.bitrate;
    name = d.name;
}

void CompressSettings::MPEGProfile::GetRange(int32_t& low, int32_t& high) const {
    // Without an owner the standard window applies.
    const bool wide = owner && owner->AllowNonStandardBitrates;
    low = wide ? minBitrate : stdMinBitrate;
    high = wide ? maxBitrate : stdMaxBitrate;
}

CompressSettings::CompressSettings(iCompressorCatalog& compressors) : m_compressors(compressors) {
    // The catalog is kept by pointer in the encoders, so it has to outlive these settings.
    for (dsuOutputProfile* output :
         {static_cast<dsuOutputProfile*>(&aviProfile), static_cast<dsuOutputProfile*>(&realProfile),
          static_cast<dsuOutputProfile*>(&wmvProfile)}) {
        output->VideoEncoder.catalog = &compressors;
        output->AudioEncoder.catalog = &compressors;
    }
    SetCDType(6);
}

// Defined here because the header only forward-declares xSystemDeviceEnum, and destroying the
// unique_ptr needs the complete type.
CompressSettings::~CompressSettings() = default;

const OutputFormat& CompressSettings::Output() const {
    return OutputFormatOf(VideoFormat);
}

CString CompressSettings::GetDisplayText(int) {
    CString second;
    if (Output().kind == OutputKind::Avi)
        second = aviProfile.GetDisplayText(1);
    else
        second = TVStandard == TvPal ? "PAL" : TVStandard == TvNtsc ? "NTSC" : "Custom";
    CString text;
    text.Format("%s / %s", Output().shortName, static_cast<LPCSTR>(second));
    return text;
}

CString CompressSettings::GetFormatName() const {
    return Output().name;
}

CString CompressSettings::GetFileExtension(bool withDot) const {
    const char* ext = Output().extension;
    // A format without an extension gives "unknown", without a dot even when one is asked for.
    if (!ext)
        return "unknown";
    return CString(withDot ? "." : "") + ext;
}

bool CompressSettings::IsFormatAvailable(int32_t format, CString* why) const {
    switch (OutputFormatOf(format).kind) {
    case OutputKind::WindowsMedia:
        return wmvProfile.IsAvailable(why);
    case OutputKind::Real:
        return realProfile.IsAvailable(why);
    default:
        return true;
    }
}

// Switches CompressVideo on only when it picks the compressor itself. True therefore means that a
// compressor is set, not that compression is on.
bool CompressSettings::ChooseDefaultVideoCompressor() {
    // A chosen compressor is the user's, and so is the "Compress video" switch beside it.
    if (aviProfile.VideoEncoder.HasCompressor())
        return true;
    const GUID& category = CLSID_VideoCompressorCategory;
    const int count = Devices().GetCount(category);
    if (count <= 0)
        return false;
    // The first device is the fallback. It stays chosen when no name contains "MPEG-4" (the match
    // is case-sensitive) or when no list comes back; otherwise the first match wins.
    int chosen = 0;
    if (iMapServer* devices = Devices().GetDevices(category, nullptr))
        for (int i = 0; i < devices->GetCount(); ++i)
            if (CString(devices->GetItemText(i, 0)).Find("MPEG-4") >= 0) {
                chosen = i;
                break;
            }
    aviProfile.VideoEncoder.SetCompressor(Devices().GetAt(category, chosen));
    aviProfile.CompressVideo = true;
    ConvertLog.Info("Video compressor: %s", static_cast<LPCSTR>(aviProfile.VideoEncoder.DisplayName));
    return true;
}

DirectShow::xSystemDeviceEnum& CompressSettings::Devices() {
    // The enumerator is made by the first call and kept until the settings are destroyed, so
    // references handed out stay valid that long.
    if (!m_devices) {
        m_devices = std::make_unique<DirectShow::xSystemDeviceEnum>();
        m_devices->Create();
    }
    return *m_devices;
}

bool CompressSettings::OpenOptionsFile(const char* path) {
    // Saved before opening, because the options file is read straight into this profile and may
    // replace the path. Comparing afterwards shows whether it did, and the old path is put back.
    const CString filter = VDubFilterPath;
    const bool opened = path ? OpenEncodingOptionsFile(this, path) : OpenEncodingOptions(this);
    if (opened && VDubFilterPath != filter) {
        ConvertLog.Info("The filter file named by the options file is not taken: %s", VDubFilterPath.GetString());
        VDubFilterPath = filter;
    }
    return opened;
}
