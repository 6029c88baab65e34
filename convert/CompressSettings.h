// CompressSettings: a conversion profile's settings: the target format, TV standard, encoder quality,
// bit rate and media size per MPEG format, copy permissions, the AVI, WMV and RealMedia output
// profiles. It stores them in two forms (the keyed archive and the plain framework stream), shows
// them, edits them in the encoding-options dialog and works out frame sizes, bit rates, media sizes
// and disc counts from them.
#pragma once

#include "convert/CompressorCatalog.h"
#include "convert/dsuCompressProfiles.h"

#include "foundation/iDisplayItem.h"

#include <array>
#include <cstdint>
#include <memory>

namespace DirectShow {
class xSystemDeviceEnum;
}
struct OutputFormat;

class CompressSettings : public iDisplayItem {
public:
    enum Format : int32_t {
        FormatVCD = 50,
        FormatSVCD = 82,
        FormatDVD = 83,
        FormatAVI = 128,
        FormatWMV = 256,
        FormatReal = 512,
        FormatQuickTime = 1024,
    };
    enum TvStandard : int32_t { TvPal = 0, TvNtsc = 1, TvFromSource = 2 };

    // Bit rates and disc counts of one MPEG format.
    class MPEGProfile {
    public:
        MPEGProfile(CompressSettings* owner, int32_t format);
        // The allowed window when the owner allows non-standard bit rates, else the standard one.
        void GetRange(int32_t& low, int32_t& high) const;
        void Reset() { bitrate = defaultBitrate; }

        CompressSettings* owner;
        int32_t minBitrate, maxBitrate;       // allowed window, bit/s
        int32_t stdMinBitrate, stdMaxBitrate; // standard window, bit/s
        int32_t minDiscs = 0, maxDiscs = 0;
        int32_t discs = 0;
        int32_t bitrate;
        int32_t defaultBitrate;
        CString name;
        bool active = true;
        int32_t format;
    };

    // The output profiles' compressors are described by the catalog (the program's), for as long as
    // these settings live.
    explicit CompressSettings(iCompressorCatalog& compressors);
    ~CompressSettings() override;
    CompressSettings(const CompressSettings&) = delete;
    CompressSettings& operator=(const CompressSettings&) = delete;

    // The descriptor of the target format.
    const OutputFormat& Output() const;

    // ---- names and stored forms ----
    // "%s / %s": the format's short name and the AVI profile's text or the TV standard's name.
    CString GetDisplayText(int column) override;
    CString GetFormatName() const;
    CString GetFileExtension(bool withDot) const;
    // Keyed form (the AVI profile nested under "AVIProfile"; loading applies the CD type).
    void Serialize(iArchive* archive) override;
    // Plain form on a framework archive: the three output profiles, then the settings, with the
    // media size instead of the CD type.
    void Serialize(CArchive& ar);
    // The encoding-options dialog on a copy of this profile (with the same compressors), taken back
    // on OK; true then.
    bool EditOptions();
    // Whether this version can write the target format; `why` receives the text to show when not.
    bool IsFormatAvailable(int32_t format, CString* why) const;

    // ---- sizes and bit rates ----
    double GetFrameRate() const;
    void GetFrameSize(int32_t& width, int32_t& height) const;
    int32_t GetBitrate(bool audio) const;
    // The MPEG profile of the target format, null for any other format.
    MPEGProfile* CurrentMPEGProfile();
    const MPEGProfile* CurrentMPEGProfile() const;
    void SetCDType(int32_t type);
    int32_t GetCDType() const { return CDType; }
    CString GetCDTypeName() const;
    int64_t GetMediaSize() const { return mediaSize; }
    bool CalcMedia(int ignored = 0);
    static uint32_t EncoderSpeedFlags(int32_t quality);

    // ---- the AVI page's compressors and the encoding-options files ----
    // The encoder-speed slider (the nine speed settings) and the requantisation-factor slider.
    static constexpr int32_t kEncoderSpeedMin = 0, kEncoderSpeedMax = 8;
    static constexpr int32_t kEncodingFactorMin = 10, kEncodingFactorMax = 100;
    // The installed filters and devices (the compressors of the AVI page), made on first use.
    DirectShow::xSystemDeviceEnum& Devices();
    // An AVI profile without a video compressor takes the system's MPEG-4 compressor (else its
    // first) and compresses with it; one with a compressor keeps its choice and its "Compress
    // video" switch. False when the system lists none.
    bool ChooseDefaultVideoCompressor();
    // Opens an encoding-options file into this profile (the Open dialog asks when path is null). The
    // filter path the file names is not taken: a library path is only chosen by the user here. False
    // when cancelled or refused, the profile then unchanged.
    bool OpenOptionsFile(const char* path);

    // ---- settings ----
    int32_t DVDImageWidth = 704;
    bool DVDHalfHeight = false;
    int32_t VideoFormat = FormatVCD;
    int32_t TVStandard = TvPal;
    int32_t MpegQuality = 1;
    int32_t Interlaced = -1;
    int32_t Prefilter = -1;
    int32_t RvProfile = 0;
    int32_t VDubFilter = 0;
    CString VDubFilterPath;
    MPEGProfile vcdProfile{this, FormatVCD};
    MPEGProfile svcdProfile{this, FormatSVCD};
    MPEGProfile dvdProfile{this, FormatDVD};
    int32_t AllowNonStandardResolutions = 0;
    bool AllowNonStandardBitrates = false;
    bool AllowDirectVideo = false;
    bool AllowRequantVideo = false;
    bool AllowDirectAudio = false;
    bool AutoFitToMediaSize = false;
    bool AutoCalcBitrate = false;
    int32_t EncodingFactor = 100;
    int32_t avOffset = 0;
    int32_t NumberOfMedia = 1;
    int64_t mediaSize = 0;
    int64_t TotalMediaTime = 0; // 100-ns units
    dsuAVICompressProfile aviProfile;
    dsuRealVideoCompressProfile realProfile;
    dsuWMVCompressProfile wmvProfile;
    int32_t CDType = 6;
    // The source's line count when the TV standard follows the source (0: unknown).
    int32_t sourceLines = 0;
    // The MPEG profiles: VCD, SVCD, DVD.
    std::array<MPEGProfile*, 3> mpegProfiles{&vcdProfile, &svcdProfile, &dvdProfile};

    // The installed compressors these settings were made with.
    iCompressorCatalog& Compressors() const { return m_compressors; }

private:
    iCompressorCatalog& m_compressors;
    std::unique_ptr<DirectShow::xSystemDeviceEnum> m_devices;
};
