/*
 * Keeps one constant descriptor per output format and finds it either by the code a profile stores
 * or by the command the user chose. Values that several rows share are named constants ahead of
 * the table, so a change to one reaches every row that names it. A lookup by code falls back to a
 * descriptor outside the table, while a lookup by command gives null, so callers detect a miss
 * differently. All of it is constant static data: the returned references, pointers and span stay
 * valid for the whole run, and no call has to come first.
 */
#include "convert/OutputFormats.h"

#include "convert/CompressSettings.h"
#include "disc/ArchiveJob.h"
#include "maker/filters/VideoEncoderRecord.h"
#include "maker/libraries/DiscSizes.h"
#include "mpeg/MplexDriver.h"
#include "resources/EncodingOptionsIds.h"

namespace {

using maker::filters::VideoEncoderRecord;
using S = CompressSettings;
// A disc row uses the same constant for its sector size and its multiplexer pack, because one pack
// fills one sector. Change the two together.
constexpr int32_t kCdSector = maker::kVideoCdSectorBytes, kDvdSector = maker::kDataSectorBytes;

// The parts the formats that are not discs share: no picture of their own, DVD-like encoder
// settings (never used), no multiplex, no copied video.
constexpr OutputPicture kSourcePicture{0, 0, 0, false, true, 0};
// With the widths and line counts all 0 there is no size a source could match, so these formats
// never qualify for copied video.
constexpr OutputVideoCopy kNoVideoCopy{{0, 0, 0}, {0, 0}, false};
// Format 0 marks the absence of a multiplex. The log text is null here, so test the format before
// using the text.
constexpr OutputMux kNoMux{0, nullptr, 0, false, 0, false, false};
// The DVD row uses this constant too, so an edit meant for DVD also changes what the file formats
// and the unknown format carry.
constexpr OutputEncoderPreset kDvdEncoder{2, VideoEncoderRecord::ProfileDvd, true, 0, true, "Setting DVD Format"};
// The 384,000 bit/s is there for the size estimate. AVI has a sound entry of its own with rate 0,
// which goes with its estimatesSize being false.
constexpr OutputSound kFileSound{384000, 0, false, false, true};
constexpr OutputBitrates kDvdBitrates{4500000, 2000000, 9000000, 2000000, 9000000, "Standard DVD"};
// The numbers repeat the DVD window and only the name differs, so a change to the DVD limits has
// to be made here as well if the two are to stay equal.
constexpr OutputBitrates kOtherBitrates{4500000, 2000000, 9000000, 2000000, 9000000, "Standard Unknown?"};

// VCD and SVCD take MPEG-1 Layer II sound at 44.1 kHz (48 kHz where the user allows it) and count
// it at 224 kbit/s: what VCD players take, and what leaves the video room in the disc's fixed rate
// (VCD: 1,150,000 bit/s video in 1,411,200 bit/s; SVCD: video peaks of 2,516,000 bit/s in
// 2,788,800 bit/s, where 384 kbit/s sound overran). DVD carries 384 kbit/s at 48 kHz, and an AC-3
// stream is copied. AVI keeps the source's sound.
constexpr OutputSound kCdSound{224000, 44100, true, false, false};

// Row order is the order of the conversion page, and the searches below take the first match, so
// codes must be unique, as must commands other than 0. Multiplex rates are bytes per second while
// the sound and video rates are bits. For VCD, 176,400 * 8 = 1,411,200 bit/s; video at 1,150,000
// plus sound at 224,000 makes 1,374,000 and leaves 37,200 for overhead. For SVCD, 348,600 * 8 =
// 2,788,800 bit/s; the 2,516,000 peak plus 224,000 makes 2,740,000, whereas 384,000 of sound would
// make 2,900,000.
constexpr OutputFormat kFormats[] = {
    {.code = S::FormatVCD,
     .kind = OutputKind::Mpeg,
     .command = ID_ENC_FORMAT_VCD,
     .optionsPage = ID_ENC_VCD,
     .inOptionsList = true,
     .skinZone = 124,
     .name = "VCD",
     .shortName = "VCD",
     .extension = "mpg",
     .defaultCdType = 6,
     .projectType = PROJECT_VCD,
     .imageExtension = ".bin",
     .sectorBytes = kCdSector,
     .estimatesSize = true,
     .copiesDvdTitle = false,
     .notesStreamKinds = false,
     .picture = {352, 288, 240, false, false, 0},
     .sound = kCdSound,
     .videoCopy = {{352, 0, 0}, {288, 240}, false},
     .mux = {mpdx::MuxFormatVcd, "multiplexing VCD", 176400, true, kCdSector, true, false},
     .encoder = {1, VideoEncoderRecord::ProfileVcd, false, 1, false, "Setting VCD Format"},
     .bitrates = {1150000, 500000, 3500000, 1150000, 1152400, "Standard VCD"}},
    // The cutter renders an SVCD at 704 pixels; the encoder scales to the disc's 480.
    {.code = S::FormatSVCD,
     .kind = OutputKind::Mpeg,
     .command = ID_ENC_FORMAT_SVCD,
     .optionsPage = ID_ENC_SVCD,
     .inOptionsList = true,
     .skinZone = 162,
     .name = "SVCD",
     .shortName = "SVCD",
     .extension = "mpg",
     .defaultCdType = 6,
     .projectType = PROJECT_SVCD,
     .imageExtension = ".bin",
     .sectorBytes = kCdSector,
     .estimatesSize = true,
     .copiesDvdTitle = false,
     .notesStreamKinds = false,
     .picture = {480, 576, 480, false, true, 704},
     .sound = kCdSound,
     .videoCopy = {{480, 0, 0}, {576, 480}, false},
     .mux = {mpdx::MuxFormatSvcd, "multiplexing SVCD", 348600, true, kCdSector, true, false},
     .encoder = {2, VideoEncoderRecord::ProfileSvcd, true, 0, true, "Setting SVCD Format"},
     .bitrates = {2500000, 1000000, 4000000, 1600000, 2700000, "Standard SVCD"}},
    {.code = S::FormatDVD,
     .kind = OutputKind::Mpeg,
     .command = ID_ENC_FORMAT_DVD,
     .optionsPage = ID_ENC_DVD,
     .inOptionsList = true,
     .skinZone = 208,
     .name = "DVD",
     .shortName = "DVD",
     .extension = "mpg",
     .defaultCdType = 14,
     .projectType = PROJECT_DVD,
     .imageExtension = ".iso",
     .sectorBytes = kDvdSector,
     .estimatesSize = true,
     .copiesDvdTitle = true,
     .notesStreamKinds = true,
     .picture = {720, 576, 480, true, true, 0},
     .sound = {384000, 48000, false, true, false},
     .videoCopy = {{352, 704, 720}, {576, 480}, true},
     .mux = {mpdx::MuxFormatDvd, "multiplexing DVD", 1260000, false, kDvdSector, false, true},
     .encoder = kDvdEncoder,
     .bitrates = kDvdBitrates},
    {.code = S::FormatAVI,
     .kind = OutputKind::Avi,
     .command = ID_ENC_FORMAT_AVI,
     .optionsPage = ID_ENC_AVI,
     .inOptionsList = true,
     .skinZone = 229,
     .name = "AVI",
     .shortName = "AVI",
     .extension = "avi",
     .defaultCdType = 6,
     .projectType = PROJECT_DATA_CD,
     .imageExtension = ".iso",
     .sectorBytes = kDvdSector,
     .estimatesSize = false,
     .copiesDvdTitle = false,
     .notesStreamKinds = false,
     .picture = kSourcePicture,
     .sound = {0, 0, false, false, true},
     .videoCopy = kNoVideoCopy,
     .mux = kNoMux,
     .encoder = kDvdEncoder,
     .bitrates = kOtherBitrates},
    {.code = S::FormatReal,
     .kind = OutputKind::Real,
     .command = ID_ENC_FORMAT_REAL,
     .optionsPage = ID_ENC_REALMEDIA,
     .inOptionsList = false,
     .skinZone = 161,
     .name = "REAL",
     .shortName = "REAL",
     .extension = "rm",
     .defaultCdType = 6,
     .projectType = PROJECT_DATA_CD,
     .imageExtension = ".iso",
     .sectorBytes = kDvdSector,
     .estimatesSize = true,
     .copiesDvdTitle = false,
     .notesStreamKinds = false,
     .picture = kSourcePicture,
     .sound = kFileSound,
     .videoCopy = kNoVideoCopy,
     .mux = kNoMux,
     .encoder = kDvdEncoder,
     .bitrates = kOtherBitrates},
    {.code = S::FormatWMV,
     .kind = OutputKind::WindowsMedia,
     .command = ID_ENC_FORMAT_WMV,
     .optionsPage = ID_ENC_WINDOWS_MEDIA,
     .inOptionsList = false,
     .skinZone = 156,
     .name = "WMV",
     .shortName = "WMV",
     .extension = "wmv",
     .defaultCdType = 6,
     .projectType = PROJECT_DATA_CD,
     .imageExtension = ".iso",
     .sectorBytes = kDvdSector,
     .estimatesSize = true,
     .copiesDvdTitle = false,
     .notesStreamKinds = false,
     .picture = kSourcePicture,
     .sound = kFileSound,
     .videoCopy = kNoVideoCopy,
     .mux = kNoMux,
     .encoder = kDvdEncoder,
     .bitrates = kOtherBitrates},
    // Stored by profiles, but not offered: its graph reads the source and writes nothing.
    {.code = S::FormatQuickTime,
     .kind = OutputKind::None,
     .command = 0,
     .optionsPage = 0,
     .inOptionsList = false,
     .skinZone = 0,
     .name = "QUICKTIME",
     .shortName = "QT",
     .extension = "mov",
     .defaultCdType = 6,
     .projectType = PROJECT_DATA_CD,
     .imageExtension = ".iso",
     .sectorBytes = kDvdSector,
     .estimatesSize = true,
     .copiesDvdTitle = false,
     .notesStreamKinds = false,
     .picture = kSourcePicture,
     .sound = kFileSound,
     .videoCopy = kNoVideoCopy,
     .mux = kNoMux,
     .encoder = kDvdEncoder,
     .bitrates = kOtherBitrates},
};

// A code no format has.
constexpr OutputFormat kUnknown{.code = -1,
                                .kind = OutputKind::None,
                                .command = 0,
                                .optionsPage = 0,
                                .inOptionsList = false,
                                .skinZone = 0,
                                .name = "",
                                .shortName = "Custom",
                                .extension = nullptr,
                                .defaultCdType = 6,
                                .projectType = PROJECT_DATA_CD,
                                .imageExtension = ".iso",
                                .sectorBytes = kDvdSector,
                                .estimatesSize = true,
                                .copiesDvdTitle = false,
                                .notesStreamKinds = false,
                                .picture = kSourcePicture,
                                .sound = kFileSound,
                                .videoCopy = kNoVideoCopy,
                                .mux = kNoMux,
                                .encoder = kDvdEncoder,
                                .bitrates = kOtherBitrates};

} // namespace

// Gives a view of the table itself, not a copy. The descriptor for unknown codes is not part of
// it, so a loop over the span meets real formats only.
std::span<const OutputFormat> OutputFormats() {
    return kFormats;
}

// Searches the table from the top and always returns a usable reference, so callers need no null
// test. To tell whether the code was known, compare the result's code with the one asked for.
const OutputFormat& OutputFormatOf(int32_t code) {
    for (const OutputFormat& format : kFormats)
        if (format.code == code)
            return format;
    // This descriptor has a null extension and the kind None, so code that builds file names must
    // handle the null before using it as text.
    return kUnknown;
}

// Unlike the lookup by code, this one reports a miss with null, which lets a command handler pass
// it any command and go on when it is not a format's.
const OutputFormat* OutputFormatOfCommand(UINT command) {
    // The QuickTime row has command 0 because it is not offered. Without this test, a command of 0
    // would choose QuickTime.
    if (command == 0)
        return nullptr;
    for (const OutputFormat& format : kFormats)
        if (format.command == command)
            return &format;
    return nullptr;
}
