// The settings' construction, names and what they show.
#include "convert/CompressSettings.h"

#include "convert/ConvertLog.h"
#include "convert/EncodingOptionsFile.h"

#include "media/xSystemDeviceEnum.h"

namespace {

struct MPEGDefaults {
    int32_t bitrate, minBitrate, maxBitrate, stdMin, stdMax;
    const char* name;
};

MPEGDefaults DefaultsFor(int32_t format) {
    switch (format) {
    case CompressSettings::FormatVCD:
        return {1150000, 500000, 3500000, 1150000, 1152400, "Standard VCD"};
    case CompressSettings::FormatSVCD:
        return {2500000, 1000000, 4000000, 1600000, 2700000, "Standard SVCD"};
    case CompressSettings::FormatDVD:
        return {4500000, 2000000, 9000000, 2000000, 9000000, "Standard DVD"};
    default:
        return {4500000, 2000000, 9000000, 2000000, 9000000, "Standard Unknown?"};
    }
}

} // namespace

CompressSettings::MPEGProfile::MPEGProfile(CompressSettings* owner_, int32_t format_) : owner(owner_), format(format_) {
    const MPEGDefaults d = DefaultsFor(format_);
    minBitrate = d.minBitrate, maxBitrate = d.maxBitrate;
    stdMinBitrate = d.stdMin, stdMaxBitrate = d.stdMax;
    bitrate = defaultBitrate = d.bitrate;
    name = d.name;
}

void CompressSettings::MPEGProfile::GetRange(int32_t& low, int32_t& high) const {
    const bool wide = owner && owner->AllowNonStandardBitrates;
    low = wide ? minBitrate : stdMinBitrate;
    high = wide ? maxBitrate : stdMaxBitrate;
}

CompressSettings::CompressSettings(iCompressorCatalog& compressors) : m_compressors(compressors) {
    for (dsuOutputProfile* output :
         {static_cast<dsuOutputProfile*>(&aviProfile), static_cast<dsuOutputProfile*>(&realProfile),
          static_cast<dsuOutputProfile*>(&wmvProfile)}) {
        output->VideoEncoder.catalog = &compressors;
        output->AudioEncoder.catalog = &compressors;
    }
    SetCDType(6);
}

CompressSettings::~CompressSettings() = default;

CString CompressSettings::GetDisplayText(int) {
    const char* format = "Custom";
    switch (VideoFormat) {
    case FormatVCD:
        format = "VCD";
        break;
    case FormatSVCD:
        format = "SVCD";
        break;
    case FormatDVD:
        format = "DVD";
        break;
    case FormatAVI:
        format = "AVI";
        break;
    case FormatWMV:
        format = "WMV";
        break;
    case FormatReal:
        format = "REAL";
        break;
    case FormatQuickTime:
        format = "QT";
        break;
    default:
        break;
    }
    CString second;
    if (VideoFormat == FormatAVI)
        second = aviProfile.GetDisplayText(1);
    else
        second = TVStandard == TvPal ? "PAL" : TVStandard == TvNtsc ? "NTSC" : "Custom";
    CString text;
    text.Format("%s / %s", format, static_cast<LPCSTR>(second));
    return text;
}

CString CompressSettings::GetFormatName() const {
    switch (VideoFormat) {
    case FormatVCD:
        return "VCD";
    case FormatSVCD:
        return "SVCD";
    case FormatDVD:
        return "DVD";
    case FormatAVI:
        return "AVI";
    case FormatWMV:
        return "WMV";
    case FormatReal:
        return "REAL";
    case FormatQuickTime:
        return "QUICKTIME";
    default:
        return "";
    }
}

CString CompressSettings::GetFileExtension(bool withDot) const {
    const char* ext = nullptr;
    switch (VideoFormat) {
    case FormatVCD:
    case FormatSVCD:
    case FormatDVD:
        ext = "mpg";
        break;
    case FormatAVI:
        ext = "avi";
        break;
    case FormatWMV:
        ext = "wmv";
        break;
    case FormatReal:
        ext = "rm";
        break;
    case FormatQuickTime:
        ext = "mov";
        break;
    default:
        return "unknown";
    }
    return CString(withDot ? "." : "") + ext;
}

bool CompressSettings::IsFormatAvailable(int32_t format, CString* why) const {
    switch (format) {
    case FormatWMV:
        return wmvProfile.IsAvailable(why);
    case FormatReal:
        return realProfile.IsAvailable(why);
    default:
        return true;
    }
}

bool CompressSettings::ChooseDefaultVideoCompressor() {
    if (aviProfile.CompressVideo && aviProfile.VideoEncoder.HasCompressor())
        return true;
    const GUID& category = CLSID_VideoCompressorCategory;
    const int count = Devices().GetCount(category);
    if (count <= 0)
        return false;
    int chosen = 0;
    if (iMapServer* devices = Devices().GetDevices(category, nullptr))
        for (int i = 0; i < devices->GetCount(); ++i)
            if (CString(devices->GetItemText(i, 0)).Find("MPEG-4") >= 0) {
                chosen = i;
                break;
            }
    aviProfile.VideoEncoder.SetCompressor(Devices().GetAt(category, chosen));
    aviProfile.CompressVideo = true;
    convertlog::Info("Video compressor: %s", static_cast<LPCSTR>(aviProfile.VideoEncoder.DisplayName));
    return true;
}

DirectShow::xSystemDeviceEnum& CompressSettings::Devices() {
    if (!m_devices) {
        m_devices = std::make_unique<DirectShow::xSystemDeviceEnum>();
        m_devices->Create();
    }
    return *m_devices;
}

bool CompressSettings::OpenOptionsFile(const char* path) {
    const CString filter = VDubFilterPath;
    const bool opened = path ? OpenEncodingOptionsFile(this, path) : OpenEncodingOptions(this);
    if (opened && VDubFilterPath != filter) {
        convertlog::Info("The filter file named by the options file is not taken: %s", VDubFilterPath.GetString());
        VDubFilterPath = filter;
    }
    return opened;
}
