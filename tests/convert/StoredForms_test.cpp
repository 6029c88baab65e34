// The stored forms of a profile, its output profiles and their compressor descriptors: keyed
// archives and framework streams written and read back, byte layouts where other code reads
// them, missing keys, compressors that are no longer installed; and what a profile shows.
#include "convert/tlxCompressProfile.h"

#include "foundation/xArchive.h"
#include "tests/foundation/TestStreams.h"
#include "tests/convert/TestConversion.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

using P = tlxCompressProfile;

// Ends an archive through its own Close, where unique_ptr's default deleter would call delete on
// it. unique_ptr skips the deleter for a null pointer, so Close runs on a real archive.
struct ArchiveDeleter {
    void operator()(xArchive* a) const { a->Close(); }
};
using ArchivePtr = std::unique_ptr<xArchive, ArchiveDeleter>;

// Stores the item into a keyed archive and hands the archive back ready for loading.
ArchivePtr StoreKeyed(iArchiveItem& item) {
    ArchivePtr a(xArchive::Open(nullptr));
    // The same Serialize call both writes and reads; this flag decides which, so it must be set
    // before the item is serialized.
    a->SetStoring(1);
    item.Serialize(a.get());
    // Without turning the direction back, the next Serialize on this archive would write the
    // receiving object's settings over the stored ones instead of loading them.
    a->SetStoring(0);
    return a;
}

// Installed compressors by display name, for the length of one test.
struct FakeCatalog : iCompressorCatalog {
    // Descriptors reach this map through a pointer or reference, so a test can shrink or erase an
    // entry half-way and the next lookup sees the change.
    std::map<std::string, CompressorInfo> installed;
    // Matches the whole name exactly and hands out a copy of the entry. When the name is absent,
    // `out` is left as the caller passed it.
    bool Describe(const CString& name, CompressorInfo& out) override {
        auto found = installed.find(static_cast<LPCSTR>(name));
        if (found == installed.end())
            return false;
        out = found->second;
        return true;
    }
};

// Builds a 16-bit format with its derived fields consistent, two bytes per sample and channel:
// Pcm(44100, 2) gets blockAlign 4, avgBytesPerSec 176400 and the text "44100 Hz, 2 ch". Tests
// compare whole formats as well as their texts.
CompressorFormat Pcm(DWORD rate, WORD channels) {
    CompressorFormat f;
    f.formatTag = 1, f.channels = channels, f.samplesPerSec = rate, f.bitsPerSample = 16;
    f.blockAlign = static_cast<WORD>(channels * 2), f.avgBytesPerSec = rate * channels * 2;
    f.text.Format("%u Hz, %u ch", static_cast<unsigned>(rate), static_cast<unsigned>(channels));
    return f;
}

// Fills the catalogue with two video compressors and one audio compressor and returns the same
// object. The lengths of the mjpeg texts are counted byte by byte in DescriptorStreamForms, so a
// changed text changes the size expected there.
FakeCatalog& Catalog(FakeCatalog& c) {
    CompressorInfo mjpeg;
    mjpeg.friendlyName = "MJPEG Compressor", mjpeg.devicePath = "dev-mjpeg", mjpeg.description = "motion jpeg";
    // Only the configuration dialog is switched on; the tests rely on the about dialog staying off
    // to tell the two flags apart.
    mjpeg.hasConfigDialog = true;
    c.installed["@device:cm:{video}\\mjpeg"] = mjpeg;
    CompressorInfo plain;
    plain.friendlyName = "Plain Video";
    c.installed["@device:cm:{video}\\plain"] = plain;
    CompressorInfo pcm;
    pcm.friendlyName = "PCM Audio";
    // The order matters, because a format is chosen and stored by its index: 1 is 48000 Hz stereo,
    // and 2 is the mono format that disappears when the list is cut to two.
    pcm.formats = {Pcm(44100, 2), Pcm(48000, 2), Pcm(22050, 1)};
    c.installed["@device:cm:{audio}\\pcm"] = pcm;
    return c;
}

// A profile with every setting away from its default.
void Scramble(P& p) {
    p.VideoFormat = P::FormatDVD, p.TVStandard = P::TvNtsc, p.DVDImageWidth = 720, p.DVDHalfHeight = true;
    p.MpegQuality = 7, p.EncodingFactor = 85, p.AllowNonStandardBitrates = true, p.AllowNonStandardResolutions = 2;
    p.vcdProfile.bitrate = 1200000, p.svcdProfile.bitrate = 2600000, p.dvdProfile.bitrate = 7000000;
    p.vcdProfile.discs = 3, p.svcdProfile.discs = 4, p.dvdProfile.discs = 2;
    p.vcdProfile.minDiscs = 1, p.vcdProfile.maxDiscs = 5, p.dvdProfile.minDiscs = 2, p.dvdProfile.maxDiscs = 9;
    // The media size follows from this type: the keyed test expects 2350000 * 2048 = 4812800000
    // bytes after loading. A test that wants another size must assign it after this call.
    p.SetCDType(14);
    p.AutoFitToMediaSize = true, p.NumberOfMedia = 3, p.AutoCalcBitrate = true, p.Interlaced = 2, p.Prefilter = 1;
    // The path holds a letter outside ASCII, so a form that mangles such characters fails the
    // comparison.
    p.RvProfile = 4, p.VDubFilter = 1, p.VDubFilterPath = "C:\\filters\\sharpen ü.vdf";
    p.AllowDirectVideo = p.AllowRequantVideo = p.AllowDirectAudio = true;
    // Needs more than 32 bits; a form that kept only the low four bytes would bring back
    // 0x3456789A.
    p.TotalMediaTime = 0x123456789ALL;
    p.aviProfile.CompressVideo = true, p.aviProfile.MasterStream = 1;
    // The encoders look these names up in the catalogue their profile was made with, so the caller
    // must have filled it with Catalog() first.
    p.aviProfile.VideoEncoder.SetCompressor("@device:cm:{video}\\mjpeg");
    p.aviProfile.AudioEncoder.SetCompressor("@device:cm:{audio}\\pcm");
    // Must follow SetCompressor, which builds the format list and selects index 0. Index 1 differs
    // from that default, so a load that merely picked the first format would be noticed.
    p.aviProfile.AudioEncoder.SelectFormat(1);
}

// Uses EXPECT throughout, so one run reports each setting that differs. The WMV fields are not
// compared here; the plain-form test checks those itself.
void ExpectSameSettings(const P& a, const P& b) {
    EXPECT_EQ(a.VideoFormat, b.VideoFormat);
    EXPECT_EQ(a.TVStandard, b.TVStandard);
    EXPECT_EQ(a.DVDImageWidth, b.DVDImageWidth);
    EXPECT_EQ(a.DVDHalfHeight, b.DVDHalfHeight);
    EXPECT_EQ(a.MpegQuality, b.MpegQuality);
    EXPECT_EQ(a.EncodingFactor, b.EncodingFactor);
    EXPECT_EQ(a.AllowNonStandardBitrates, b.AllowNonStandardBitrates);
    EXPECT_EQ(a.AllowNonStandardResolutions, b.AllowNonStandardResolutions);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(a.mpegProfiles[i]->bitrate, b.mpegProfiles[i]->bitrate) << i;
        EXPECT_EQ(a.mpegProfiles[i]->discs, b.mpegProfiles[i]->discs) << i;
        EXPECT_EQ(a.mpegProfiles[i]->minDiscs, b.mpegProfiles[i]->minDiscs) << i;
        EXPECT_EQ(a.mpegProfiles[i]->maxDiscs, b.mpegProfiles[i]->maxDiscs) << i;
    }
    // Compared through the getter because the two forms restore it differently: the keyed form
    // derives it from the CD type, the plain form carries the number.
    EXPECT_EQ(a.GetMediaSize(), b.GetMediaSize());
    EXPECT_EQ(a.AutoFitToMediaSize, b.AutoFitToMediaSize);
    EXPECT_EQ(a.NumberOfMedia, b.NumberOfMedia);
    EXPECT_EQ(a.AutoCalcBitrate, b.AutoCalcBitrate);
    EXPECT_EQ(a.Interlaced, b.Interlaced);
    EXPECT_EQ(a.Prefilter, b.Prefilter);
    EXPECT_EQ(a.RvProfile, b.RvProfile);
    EXPECT_EQ(a.VDubFilter, b.VDubFilter);
    EXPECT_STREQ(a.VDubFilterPath, b.VDubFilterPath);
    EXPECT_EQ(a.AllowDirectVideo, b.AllowDirectVideo);
    EXPECT_EQ(a.AllowRequantVideo, b.AllowRequantVideo);
    EXPECT_EQ(a.AllowDirectAudio, b.AllowDirectAudio);
    EXPECT_EQ(a.TotalMediaTime, b.TotalMediaTime);
    EXPECT_EQ(a.aviProfile.CompressVideo, b.aviProfile.CompressVideo);
    EXPECT_EQ(a.aviProfile.MasterStream, b.aviProfile.MasterStream);
    EXPECT_STREQ(a.aviProfile.VideoEncoder.DisplayName, b.aviProfile.VideoEncoder.DisplayName);
    // The index also shows that the compressor was found on loading, since it becomes -1 when the
    // catalogue no longer has it.
    EXPECT_EQ(a.aviProfile.AudioEncoder.FormatIndex, b.aviProfile.AudioEncoder.FormatIndex);
}

TEST(ProfileStore, KeyedFormRoundTripsAndAppliesTheCDType) {
    // Declared before the profiles and therefore destroyed after them, as their encoders use it
    // for lookups.
    FakeCatalog c;
    Catalog(c);
    P stored{TestConversion(c)};
    Scramble(stored);
    ArchivePtr a = StoreKeyed(stored);
    // Values are entries of their documented widths, little-endian.
    ASSERT_EQ(a->GetData("TotalMediaTime", nullptr, 0), 8);
    // With no buffer and size 0, GetData reports the width of the entry. The flag takes a single
    // byte.
    ASSERT_EQ(a->GetData("DVDHalfHeight", nullptr, 0), 1);
    // The entry is two 4-byte integers, 2 and then 9 from Scramble. As they are little-endian, the
    // bytes at offsets 0 and 4 hold the whole of such small values.
    const BYTE* range = a->GetDataPtr("dvd.cdrange");
    ASSERT_NE(range, nullptr);
    EXPECT_EQ(range[0], 2); // lower bound first
    EXPECT_EQ(range[4], 9);
    P loaded{TestConversion(c)};
    loaded.Serialize(a.get());
    ExpectSameSettings(stored, loaded);
    EXPECT_EQ(loaded.GetMediaSize(), 2350000LL * 2048); // from the CD type, not stored

    // The keyed copy is what the encoding-options dialog works on.
    P copy{TestConversion(c)};
    copy.CopyFrom(&stored);
    ExpectSameSettings(stored, copy);
}

TEST(ProfileStore, MissingKeysKeepTheCurrentSettings) {
    ArchivePtr a(xArchive::Open(nullptr));
    const int32_t svcd = P::FormatSVCD;
    // The only key in the archive, so anything else the profile has after loading must be what it
    // held before.
    a->SetData("VideoFormat", &svcd, 4);
    a->SetStoring(0);
    P p{TestConversion()};
    p.MpegQuality = 5;
    p.VDubFilterPath = "kept";
    // Set in the nested AVI profile, to show that missing keys leave inner items alone too.
    p.aviProfile.MasterStream = -1;
    p.Serialize(a.get());
    EXPECT_EQ(p.VideoFormat, P::FormatSVCD);
    EXPECT_EQ(p.MpegQuality, 5);
    EXPECT_STREQ(p.VDubFilterPath, "kept");
    EXPECT_EQ(p.aviProfile.MasterStream, -1);
    // No CD type was stored either, so the size is that of the type the profile already had.
    EXPECT_EQ(p.GetMediaSize(), 831992000LL);
    // An empty path stored is an empty path loaded.
    P empty{TestConversion()};
    ArchivePtr b = StoreKeyed(empty);
    // `p` still holds "kept" at this point. A key that is present but empty must overwrite it,
    // unlike the missing key above.
    p.Serialize(b.get());
    EXPECT_STREQ(p.VDubFilterPath, "");
}

TEST(ProfileStore, PlainFormRoundTripsWithMediaSizeAndLayout) {
    FakeCatalog c;
    Catalog(c);
    P stored{TestConversion(c)};
    Scramble(stored);
    // Assigned after Scramble, whose SetCDType would replace it. It differs from the 4812800000 of
    // that CD type, so a load that recomputed the size would fail.
    stored.mediaSize = 123456789012LL; // the plain form carries the size itself
    stored.wmvProfile.WmVersion = 9, stored.wmvProfile.WmSecond = 77;
    const Bytes bytes = StoreBytes([&](CArchive& ar) { stored.Serialize(ar); });
    // The AVI output profile opens the form: count 1, CompressVideo 1, CompressAudio 0, MasterStream 1.
    ASSERT_GE(bytes.size(), 14u);
    // Two bytes of count, then three 4-byte values, 2 + 3 * 4 = 14, each with its low byte first.
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 14), (Bytes{1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}));
    P loaded{TestConversion(c)};
    LoadBytes(bytes, [&](CArchive& ar) { loaded.Serialize(ar); });
    ExpectSameSettings(stored, loaded);
    EXPECT_EQ(loaded.GetMediaSize(), 123456789012LL);
    EXPECT_EQ(loaded.wmvProfile.WmVersion, 9);
    EXPECT_EQ(loaded.wmvProfile.WmSecond, 77);
    // Every prefix is refused with an archive exception instead of being read past its end.
    for (size_t n = 0; n < bytes.size(); n += 7) {
        // A fresh profile for each length, because a load that breaks off may already have changed
        // some settings.
        P partial{TestConversion(c)};
        EXPECT_TRUE(LoadFails(Bytes(bytes.begin(), bytes.begin() + static_cast<long>(n)), [&](CArchive& ar) {
            partial.Serialize(ar);
        })) << n;
    }
}

TEST(ProfileStore, DescriptorsFollowWhatIsInstalled) {
    FakeCatalog c;
    Catalog(c);
    dsuVideoCompressor video;
    // A descriptor made outside a profile has no services record to take its catalogue from, so
    // the test sets it before any compressor is named.
    video.catalog = &c;
    EXPECT_FALSE(video.HasCompressor());
    video.SetCompressor("@device:cm:{video}\\mjpeg");
    EXPECT_TRUE(video.HasCompressor());
    EXPECT_TRUE(video.HasConfigDialog);
    EXPECT_FALSE(video.HasAboutDialog);
    EXPECT_STREQ(video.GetDisplayText(3), "MJPEG Compressor");
    // Switching must clear the flag left by the previous compressor, not only set flags for the
    // new one.
    video.SetCompressor("@device:cm:{video}\\plain"); // no dialogs
    EXPECT_FALSE(video.HasConfigDialog);
    video.SetCompressor("@device:cm:{video}\\gone");
    EXPECT_FALSE(video.HasConfigDialog || video.HasAboutDialog);

    dsuAudioCompressor audio;
    audio.catalog = &c;
    EXPECT_STREQ(audio.GetFormatText(), "No format");
    audio.SetCompressor("@device:cm:{audio}\\pcm");
    // Naming an audio compressor chooses its first format at once; no SelectFormat call is needed.
    EXPECT_EQ(audio.FormatIndex, 0);
    EXPECT_EQ(audio.ChosenFormat, Pcm(44100, 2));
    ASSERT_EQ(audio.Formats.GetCount(), 3); // the list the options page shows
    EXPECT_STREQ(audio.Formats.GetItem(1)->GetDisplayText(0), "48000 Hz, 2 ch");
    EXPECT_EQ(audio.Formats.GetPos(), 0);
    // With three formats the valid indexes are 0 to 2, so these are the nearest values outside on
    // either side. A refused choice leaves the earlier one in place.
    for (int bad : {3, -1}) {
        EXPECT_FALSE(audio.SelectFormat(bad));
        EXPECT_EQ(audio.FormatIndex, 0);
    }
    EXPECT_TRUE(audio.SelectFormat(2));
    EXPECT_STREQ(audio.GetFormatText(), "22050 Hz, 1 ch");

    // Loading chooses the stored format again when the compressor still offers it...
    dsuAudioCompressor again;
    again.catalog = &c;
    ArchivePtr a = StoreKeyed(audio);
    again.Serialize(a.get());
    EXPECT_EQ(again.FormatIndex, 2);
    EXPECT_EQ(again.ChosenFormat, Pcm(22050, 1));
    // ...the first one when it offers fewer now, and none when it is gone or never chosen.
    c.installed["@device:cm:{audio}\\pcm"].formats.resize(2);
    dsuAudioCompressor fewer;
    fewer.catalog = &c;
    // The temporary archive lives until the end of this full statement, so it is still open while
    // Serialize reads from it.
    fewer.Serialize(StoreKeyed(audio).get());
    EXPECT_EQ(fewer.FormatIndex, 0);
    c.installed.erase("@device:cm:{audio}\\pcm");
    dsuAudioCompressor gone;
    gone.catalog = &c;
    gone.Serialize(StoreKeyed(audio).get());
    EXPECT_EQ(gone.FormatIndex, -1);
    EXPECT_EQ(gone.Formats.GetCount(), 0);
    EXPECT_STREQ(gone.FriendlyName, "PCM Audio"); // the stored texts stay to show what it was
    dsuAudioCompressor none, loadedNone;
    none.catalog = &c;
    loadedNone.catalog = &c;
    loadedNone.Serialize(StoreKeyed(none).get());
    EXPECT_EQ(loadedNone.FormatIndex, -1);
}

TEST(ProfileStore, DescriptorStreamForms) {
    FakeCatalog c;
    Catalog(c);
    dsuVideoCompressor video;
    video.catalog = &c;
    video.SetCompressor("@device:cm:{video}\\mjpeg");
    // Negative, so that the sign has to survive the stream.
    video.Quality = -2;
    const Bytes bytes = StoreBytes([&](CArchive& ar) { video.Serialize(ar); });
    // count, four texts ("@device..", "MJPEG Compressor", "motion jpeg", "dev-mjpeg"), 8 + 4 + 4 bytes.
    const size_t texts = 1 + 24 + 1 + 16 + 1 + 11 + 1 + 9;
    ASSERT_EQ(bytes.size(), 2 + texts + 16);
    // The last two 4-byte values are the dialog flags: configuration 1, then about 0.
    EXPECT_EQ(Bytes(bytes.end() - 8, bytes.end()), (Bytes{1, 0, 0, 0, 0, 0, 0, 0}));
    dsuVideoCompressor loaded;
    loaded.catalog = &c;
    LoadBytes(bytes, [&](CArchive& ar) { loaded.Serialize(ar); });
    EXPECT_STREQ(loaded.Description, "motion jpeg");
    EXPECT_EQ(loaded.Quality, -2);
    EXPECT_TRUE(loaded.HasConfigDialog);
    // A form that does not open with the count 1 is not a descriptor.
    Bytes wrong = bytes;
    // Changes the low byte of the count and nothing else. The rest stays complete and valid, so
    // the refusal can only come from the count.
    wrong[0] = 2;
    EXPECT_TRUE(LoadFails(wrong, [&](CArchive& ar) { loaded.Serialize(ar); }));
}

TEST(ProfileDisplay, TextsNamesAndExtensions) {
    struct Case {
        int32_t format, standard;
        const char *display, *name, *dotted, *plain;
    } cases[] = {
        {P::FormatVCD, P::TvPal, "VCD / PAL", "VCD", ".mpg", "mpg"},
        {P::FormatSVCD, P::TvNtsc, "SVCD / NTSC", "SVCD", ".mpg", "mpg"},
        {P::FormatDVD, P::TvFromSource, "DVD / Custom", "DVD", ".mpg", "mpg"},
        {P::FormatWMV, P::TvPal, "WMV / PAL", "WMV", ".wmv", "wmv"},
        {P::FormatReal, P::TvPal, "REAL / PAL", "REAL", ".rm", "rm"},
        {P::FormatQuickTime, P::TvNtsc, "QT / NTSC", "QUICKTIME", ".mov", "mov"},
        {7, P::TvPal, "Custom / PAL", "", "unknown", "unknown"},
    };
    // The short display name and the format name are separate texts: QuickTime shows as "QT" but
    // is named "QUICKTIME". The number 7 matches no format, so it shows as "Custom", has an empty
    // name, and gives "unknown" without a dot even when the dotted form is asked for.
    for (const Case& c : cases) {
        P p{TestConversion()};
        p.VideoFormat = c.format, p.TVStandard = c.standard;
        EXPECT_STREQ(p.GetDisplayText(0), c.display);
        EXPECT_STREQ(p.GetFormatName(), c.name);
        EXPECT_STREQ(p.GetFileExtension(true), c.dotted);
        EXPECT_STREQ(p.GetFileExtension(false), c.plain);
    }
    // AVI is tested apart from the table because its display text ends with the video compressor's
    // name, not the TV standard, and so needs a catalogue.
    FakeCatalog cat;
    Catalog(cat);
    P avi{TestConversion(cat)};
    avi.VideoFormat = P::FormatAVI;
    avi.aviProfile.VideoEncoder.SetCompressor("@device:cm:{video}\\mjpeg");
    avi.aviProfile.AudioEncoder.SetCompressor("@device:cm:{audio}\\pcm");
    EXPECT_STREQ(avi.GetDisplayText(0), "AVI / MJPEG Compressor");
    // The format in column 4 is the first one, chosen by SetCompressor. Column 5 has no text and
    // must give an empty string.
    const char* columns[] = {"PROFILE", "MJPEG Compressor", "100%", "PCM Audio", "44100 Hz, 2 ch", ""};
    for (int col = 0; col < 6; ++col)
        EXPECT_STREQ(avi.aviProfile.GetDisplayText(col), columns[col]) << col;
}

// The RealMedia target is offered disabled with a reason, never accepted and failed.
TEST(ProfileDisplay, TargetsWithoutAWriterAreUnavailableWithAReason) {
    P p{TestConversion()};
    CString why;
    for (int32_t f : {P::FormatVCD, P::FormatSVCD, P::FormatDVD, P::FormatAVI, P::FormatWMV})
        EXPECT_TRUE(p.IsFormatAvailable(f, &why)) << f;
    // `why` is passed to the available formats too, but its text is checked only after this
    // refusal.
    EXPECT_FALSE(p.IsFormatAvailable(P::FormatReal, &why));
    EXPECT_STREQ(why, "RealVideo not supported in this version.");
}

} // namespace
