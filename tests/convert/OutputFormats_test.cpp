// The output formats' table: every format's command and page are named in both languages, its
// pictures are the ones its encoder preset makes (read back by the encoder from the record the
// profile writes), and its discs are the archive's project of the same sectors and image.
#include "convert/EncoderParams.h"
#include "convert/OutputFormats.h"
#include "convert/tlxCompressProfile.h"

#include "disc/ArchiveJob.h"
#include "maker/filters/VideoEncoderSettings.h"
#include "maker/libraries/DiscSizes.h"
#include "platform/win32/Resource.h"
#include "tests/convert/TestConversion.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// The string `id` of one language's table, read from its block of 16 counted UTF-16 texts; empty
// when that table lacks it.
std::u16string StringOf(WORD language, UINT id) {
    HRSRC res = FindResourceEx(nullptr, RT_STRING, MAKEINTRESOURCE(id / 16 + 1), language);
    if (!res)
        return {};
    auto* p = static_cast<const WORD*>(LockResource(LoadResource(nullptr, res)));
    const DWORD units = SizeofResource(nullptr, res) / 2;
    DWORD at = 0;
    for (UINT i = 0; i < 16 && at < units; ++i) {
        const WORD length = p[at++];
        if (i == id % 16)
            return std::u16string(reinterpret_cast<const char16_t*>(p + at), length);
        at += length;
    }
    return {};
}

TEST(OutputFormats, EachIsFoundByItsCodeAndCommandAndNamedInBothLanguages) {
    const WORD languages[] = {MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN), MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)};
    std::set<int32_t> codes;
    for (const OutputFormat& f : OutputFormats()) {
        SCOPED_TRACE(f.name);
        EXPECT_TRUE(codes.insert(f.code).second) << "one entry per code";
        EXPECT_EQ(&OutputFormatOf(f.code), &f);
        EXPECT_NE(std::string(f.name), "");
        if (f.command == 0) {
            // A format profiles may hold but no control offers.
            EXPECT_FALSE(f.inOptionsList);
            EXPECT_EQ(f.skinZone, 0);
            continue;
        }
        EXPECT_EQ(OutputFormatOfCommand(f.command), &f);
        EXPECT_NE(f.skinZone, 0);
        for (WORD language : languages) {
            EXPECT_FALSE(StringOf(language, f.command).empty()) << f.command << " in " << language;
            EXPECT_FALSE(StringOf(language, f.optionsPage).empty()) << f.optionsPage << " in " << language;
        }
    }
    // A code no format has names nothing and writes nothing.
    const OutputFormat& unknown = OutputFormatOf(7);
    EXPECT_EQ(unknown.code, -1);
    EXPECT_EQ(unknown.kind, OutputKind::None);
    EXPECT_EQ(unknown.extension, nullptr);
    EXPECT_EQ(OutputFormatOfCommand(0), nullptr);
    EXPECT_EQ(OutputFormatOfCommand(1904), nullptr) << "a TV standard";
}

// The profile's frame size is the preset's picture, and the encoder reads from the profile's record
// the same picture, MPEG version, profile and rate; for DVD the width is the profile's image width.
TEST(OutputFormats, PicturesAgreeWithTheEncoderPreset) {
    using maker::filters::PresetPictureOf;
    for (const OutputFormat& f : OutputFormats()) {
        for (const int32_t standard : {tlxCompressProfile::TvPal, tlxCompressProfile::TvNtsc}) {
            SCOPED_TRACE(std::string(f.name) + (standard == tlxCompressProfile::TvPal ? " PAL" : " NTSC"));
            const bool ntsc = standard == tlxCompressProfile::TvNtsc;
            tlxCompressProfile p{TestConversion()};
            p.VideoFormat = f.code;
            p.TVStandard = standard;
            int32_t width = -1, height = -1;
            p.GetFrameSize(width, height);
            if (f.kind != OutputKind::Mpeg) {
                EXPECT_EQ(width, 0);
                EXPECT_EQ(height, 0);
                continue;
            }
            const maker::filters::PresetPicture preset = PresetPictureOf(f.encoder.profile, ntsc);
            EXPECT_EQ(f.picture.width, preset.width);
            EXPECT_EQ(ntsc ? f.picture.ntscLines : f.picture.palLines, preset.height);
            EXPECT_EQ(width, f.picture.widthFromProfile ? p.DVDImageWidth : preset.width);
            EXPECT_EQ(height, preset.height);

            const maker::filters::VideoEncoderSettings s =
                maker::filters::SettingsFromRecord(MakeEncoderParams(p, 3).bytes().data());
            EXPECT_EQ(s.width, width);
            EXPECT_EQ(s.height, height);
            EXPECT_EQ(s.mpegVersion, f.encoder.mpegVersion);
            EXPECT_EQ(s.profile, f.encoder.profile);
            EXPECT_EQ(s.fpsDen, ntsc ? 1001 : 1000);
            EXPECT_EQ(s.vbr, f.encoder.variableRate);
            EXPECT_EQ(s.wide, f.picture.mayBeWide);
        }
    }
}

// A format's discs: the archive makes a cue/bin image of 2324-byte sectors for a VCD or SVCD project
// and an ISO image of 2048-byte sectors for every other; the multiplexer's packs fill the sectors.
TEST(OutputFormats, DiscsAreTheArchiveProjectOfTheSameSectors) {
    for (const OutputFormat& f : OutputFormats()) {
        SCOPED_TRACE(f.name);
        EXPECT_GE(f.projectType, PROJECT_VCD);
        EXPECT_LE(f.projectType, PROJECT_DATA_CD);
        const bool videoCd = IsVideoCdProject(f.projectType);
        EXPECT_EQ(f.sectorBytes, videoCd ? maker::kVideoCdSectorBytes : maker::kDataSectorBytes);
        EXPECT_EQ(std::string(f.imageExtension), videoCd ? ".bin" : ".iso");
        if (f.kind == OutputKind::Mpeg) {
            EXPECT_NE(f.mux.format, 0);
            EXPECT_EQ(f.mux.packetBytes, f.sectorBytes);
            EXPECT_NE(f.projectType, PROJECT_DATA_CD) << "a disc of its own kind";
        } else {
            EXPECT_EQ(f.mux.format, 0);
            EXPECT_EQ(f.projectType, PROJECT_DATA_CD);
        }
        // A medium chosen for the format holds whole sectors of its size.
        tlxCompressProfile p{TestConversion()};
        p.VideoFormat = f.code;
        p.SetCDType(6);
        EXPECT_EQ(p.GetMediaSize(), maker::DiscSizeOfType(6)->sectors * f.sectorBytes);
    }
}

} // namespace
