// Writes the seed corpus of every fuzz target, each made by the program's own writers (archives,
// item files, information files, the muxer, the resource compiler, the registry, the picture kit,
// the image mastering's descriptors, the state file's and the cutter's writers) from small hand-made inputs.  Usage:
// tlx_fuzz_seeds <output folder> <checkout folder>
#include "SampleList.h"

#include "app/AppLog.h"
#include "app/Composition.h"
#include "disc/ArchiveModule.h"
#include "app/MuxProgressWindow.h"
#include "app/tlxApp.h"
#include "app/tlxMedia.h"
#include "app/tlxOptions.h"
#include "app/tlxTimeline.h"
#include "app/xMediaPlayer.h"
#include "convert/EncodingOptionsFile.h"
#include "convert/MediaCompressorCatalog.h"
#include "convert/tlxCompressProfile.h"
#include "convert/tlxConvertModule.h"
#include "dvd/IfoWriter.h"
#include "dvd/IsoDescriptors.h"
#include "dvd/UdfDescriptors.h"
#include "foundation/ItemFile.h"
#include "foundation/iArchive.h"
#include "foundation/xArchive.h"
#include "mpeg/MuxContext.h"
#include "platform/com/MemoryStream.h"
#include "platform/dshow/FilterGraph.h"
#include "platform/dshow/GraphFile.h"
#include "platform/dshow/filters/Decoder.h"
#include "platform/imaging/CxImage.h"
#include "platform/mfc/CMemFile.h"
#include "platform/win32/DrivePaths.h"
#include "platform/win32/RegistryFile.h"
#include "platform/win32/Version.h"
#include "tools/rc/Compiler.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace mpdx; // the MPEG and DVD engines' namespace

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Root of the corpus, set once by main before anything is written. Several makers also write a
// temporary file directly in it, read it back and delete it, so that only the target folders
// remain.
fs::path g_out;
// Counted rather than ending the run at once, so one failed writer does not cost the other seeds;
// main turns any count above zero into exit status 1.
int g_failures = 0;

void seed(const std::string& target, const std::string& name, const Bytes& bytes) {
    fs::create_directories(g_out / target);
    // The stream is a temporary, so the file is closed at the end of this statement and can be
    // read as soon as seed returns, as vobSeeds does. Binary mode keeps the bytes as given, and an
    // existing file of that name is replaced.
    std::ofstream(g_out / target / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Line ends are passed on unchanged, which the text seeds rely on: some use CR LF on purpose and
// others a bare LF.
void seedText(const std::string& target, const std::string& name, const std::string& text) {
    seed(target, name, Bytes(text.begin(), text.end()));
}

void fail(const std::string& what) {
    std::fprintf(stderr, "seeds: %s\n", what.c_str());
    ++g_failures;
}

// A file that cannot be opened gives an empty vector, not an error. The makers therefore check the
// writer's own result and call fail themselves.
Bytes fileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void append(Bytes& to, std::initializer_list<uint8_t> bytes) {
    to.insert(to.end(), bytes);
}

// ---- keyed archives and item files ----

Bytes storedArchive() {
    xArchive* archive = xArchive::Open(nullptr);
    archive->SetString("title", "Holiday");
    archive->SetStringAt(0, "first");
    const int seconds = 90;
    archive->SetData("seconds", &seconds, 4);
    xArchive* child = archive->GetChild("list");
    child->SetString("name", "C:\\Video\\clip.mpg");
    // The size 3 leaves out the literal's terminating zero, so this value is raw bytes and not a
    // string. It also sits two child levels down, which makes the stored form nest.
    child->GetChild("deeper")->SetDataAt(3, "abc", 3);
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        archive->Serialize(ar);
        // CArchive buffers what it is given, so it must be closed before the length of the memory
        // file is taken below; otherwise the tail would be missing from the seed.
        ar.Close();
    }
    archive->Close();
    Bytes bytes(static_cast<size_t>(file.GetLength()));
    // Writing left the position at the end of the file; without going back, the read would find
    // nothing.
    file.SeekToBegin();
    file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    return bytes;
}

// ---- MPEG: hand-made elementary streams, multiplexed by the muxer ----

Bytes videoStream(int frames) {
    Bytes v;
    for (int f = 0; f < frames; ++f) {
        // Sequence header 720x576, 4:3, 25 frames/s, and its MPEG-2 extension.
        append(v, {0, 0, 1, 0xB3, 0x2D, 0x02, 0x40, 0x23, 0x24, 0x9F, 0x23, 0x83});
        append(v, {0, 0, 1, 0xB5, 0x14, 0x8A, 0x00, 0x01, 0x00, 0x00});
        append(v, {0, 0, 1, 0xB8, 0x00, 0x08, 0x00, 0x00});       // group of pictures
        append(v, {0, 0, 1, 0x00, 0x00, 0x0F, 0xFF, 0xF8});       // I picture
        append(v, {0, 0, 1, 0xB5, 0x8F, 0xFF, 0xF3, 0x41, 0x80}); // picture coding extension
        append(v, {0, 0, 1, 0x01, 0x0A});                         // a slice
        // The filler has no zero byte, so it cannot form a 0, 0, 1 start code by accident and end
        // the slice early.
        v.insert(v.end(), 200, 0x55);
    }
    // The sequence end code, written once after the last frame.
    append(v, {0, 0, 1, 0xB7});
    return v;
}

Bytes mpegAudio(int frames) {
    Bytes a;
    for (int f = 0; f < frames; ++f) {
        append(a, {0xFF, 0xFD, 0xA4, 0x04}); // layer II, 192 kbit/s, 48 kHz, stereo
        // A layer II frame holds 1152 samples, so its length is 144 * 192000 / 48000 = 576 bytes,
        // the 4 header bytes included. The next header must start exactly there, so a changed bit
        // rate or sample rate needs a new length here.
        a.insert(a.end(), 576 - 4, 0);
    }
    return a;
}

Bytes ac3Audio(int frames) {
    Bytes a;
    for (int f = 0; f < frames; ++f) {
        append(a, {0x0B, 0x77, 0x00, 0x00, 0x14, 0x40, 0x40}); // 48 kHz, 192 kbit/s, 2/0
        // An AC-3 frame holds 1536 samples, 32 ms at 48 kHz, which at 192 kbit/s is 768 bytes
        // including the 7 written above. The size code 0x14 in the header states the same length,
        // so the two must change together.
        a.insert(a.end(), 768 - 7, 0);
    }
    return a;
}

// Multiplexes one video and one audio stream into a file called name in the output root, then
// reads and deletes it. The stream descriptions point into the caller's vectors instead of copying
// them, so both must stay unchanged until multiplex() has returned.
Bytes muxed(const Bytes& video, int kind, const Bytes& audio, const std::string& name) {
    MuxInput input;
    input.output = WindowsPathFromLinux((g_out / name).string());
    StreamDescription v;
    v.kind = StreamKindVideo;
    v.data = video.data();
    v.size = static_cast<int32_t>(video.size());
    v.start = 20145;
    // Copied from the video description so that both streams have the same start; kind, data and
    // size are then replaced.
    StreamDescription a = v;
    a.kind = kind;
    a.data = audio.data();
    a.size = static_cast<int32_t>(audio.size());
    input.streams = {v, a};
    MuxContext context;
    context.openStreams(input);
    if (context.multiplex() <= 0)
        fail("the muxer wrote nothing for " + name);
    // Reached after a failure too: a missing file reads as no bytes, and removing it is no error,
    // so the caller still gets a vector, possibly empty.
    Bytes bytes = fileBytes(g_out / name);
    fs::remove(g_out / name);
    return bytes;
}

// Lays out the input as the kind byte, the length of the first part in two bytes with the high
// byte first, the first part, and the second part up to the end. The 1264 bytes of video give 04
// F0. The first part must stay below 65536 bytes, as higher bits of the length are dropped.
Bytes muxInput(uint8_t kindByte, const Bytes& first, const Bytes& second) {
    Bytes b = {kindByte, uint8_t(first.size() >> 8), uint8_t(first.size())};
    b.insert(b.end(), first.begin(), first.end());
    b.insert(b.end(), second.begin(), second.end());
    return b;
}

// ---- DVD information files ----

void ifoSeeds() {
    using namespace mpdx;
    VtsInfo vts;
    vts.version = 0x10;
    vts.titleattributes.video = {1, 1, 2, 3};
    vts.titleattributes.audio = {{0, 0, 0, 1, 6, {'e', 'n'}, 0}};
    vts.parts.emplace_back();
    // Builds two program chains of one program and one cell each, linked both ways. Chain numbers
    // count from 1 and 0 means none: the first has next 2 and previous 0, the second next 0 and
    // previous 1.
    for (int k = 0; k < 2; ++k) {
        vts.parts[0].push_back({k + 1, 1});
        vts.titlesearchpointers.push_back({k == 0, 1, 0, 0, 0});
        Pgc pgc;
        pgc.numprograms = pgc.numcells = 1;
        pgc.framerate = 25;
        pgc.audiocontrol[0] = 0;
        pgc.nextpgcn = k == 0 ? 2 : 0;
        pgc.prevpgcn = k == 0 ? 0 : 1;
        pgc.programmap = {1};
        pgc.cellplayback.resize(1);
        pgc.cellposition = {{1, uint8_t(k + 1)}};
        vts.titlepgcs.push_back(pgc);
    }
    // The leading pairs 1, 1 and 1, 2 are those put into cellposition above, and titlevobus
    // repeats the first number of each range, 0 and 30. Change these tables together.
    vts.titlecells = {{1, 1, 0, 29}, {1, 2, 30, 59}};
    vts.titlevobus = {0, 30};
    Bytes file;
    std::string error;
    if (encodeVts(vts, file, &error))
        seed("ifo", "vts.ifo", file);
    else
        fail("title set: " + error);

    VmgInfo vmg;
    vmg.version = 0x10;
    vmg.numvolumes = vmg.volume = vmg.diskside = vmg.numtitles = 1;
    VtsAttributes set;
    set.title.video = {1, 1, 3, 3};
    vmg.vtsattributes.push_back(set);
    vmg.firstplay.framerate = 25;
    vmg.titles.push_back({0x7D, 1, 2, 0, 1, 1, 0});
    if (encodeVmg(vmg, file, &error))
        seed("ifo", "vmg.ifo", file);
    else
        fail("video manager: " + error);
}

// ---- resources ----

// A minimal 64-bit ELF file holding one section with the version record, as the program files do.
Bytes elfWithSection(const std::string& sectionName, const Bytes& contents) {
    // The explicit length 1 keeps the leading zero byte, which a plain C string would lose. ELF
    // names are offsets into this table: the section name is at 1 and ".shstrtab" at its length +
    // 2, so at 6 for a name of four characters.
    const std::string names = std::string("\0", 1) + sectionName + '\0' + ".shstrtab" + '\0';
    // The contents follow the 64-byte ELF header, then come the names, then the section table on
    // the next multiple of 8. With 100 bytes of contents and 16 of names, the names start at 164
    // and end at 180, and the table starts at 184.
    const uint64_t dataAt = 64, namesAt = dataAt + contents.size(), tableAt = (namesAt + names.size() + 7) / 8 * 8;
    Bytes elf(tableAt + 3 * 64, 0);
    // Writes the low n bytes of v, lowest first, as the little-endian header requires: put(0x12,
    // 62, 2) stores 3E 00.
    auto put = [&](size_t at, uint64_t v, int n) {
        for (int i = 0; i < n; ++i)
            elf[at + i] = uint8_t(v >> (8 * i));
    };
    // The literal is in two pieces because a hex escape takes in every hex digit after it, and the
    // E of ELF would become part of it.
    std::memcpy(elf.data(),
                "\x7F"
                "ELF",
                4);
    elf[4] = 2; // 64-bit
    elf[5] = 1; // little-endian
    elf[6] = 1;
    put(0x10, 3, 2);  // shared object
    put(0x12, 62, 2); // x86-64
    put(0x14, 1, 4);
    // These fields lead a reader to the sections: the table's offset, the header size, the entry
    // size, three entries, and entry 2 as the one holding the names. The program header fields
    // stay zero, as there are no segments.
    put(0x28, tableAt, 8);
    put(0x34, 64, 2);
    put(0x3A, 64, 2);
    put(0x3C, 3, 2);
    put(0x3E, 2, 2);
    std::copy(contents.begin(), contents.end(), elf.begin() + dataAt);
    std::copy(names.begin(), names.end(), elf.begin() + namesAt);
    // Fills one 64-byte table entry; fields not set here stay zero. Entry 0 is never filled
    // because ELF reserves it as the null section, so the calls below start at 1.
    auto section = [&](int index, uint32_t name, uint32_t type, uint64_t offset, uint64_t size) {
        const size_t at = tableAt + 64 * index;
        put(at, name, 4);
        put(at + 4, type, 4);
        put(at + 0x18, offset, 8);
        put(at + 0x20, size, 8);
        put(at + 0x30, 1, 8);
    };
    section(1, 1, 1, dataAt, contents.size());                              // PROGBITS
    section(2, uint32_t(2 + sectionName.size()), 3, namesAt, names.size()); // STRTAB
    return elf;
}

void resourceSeeds(const fs::path& checkout) {
    const fs::path scripts[] = {checkout / "tests/tools/rc/demo.rc", checkout / "tests/platform/user/demo_dialog.rc"};
    int dialogs = 0, menus = 0, pictures = 0;
    for (const fs::path& script : scripts) {
        const Bytes text = fileBytes(script);
        // Stored before compiling, so the script is a seed even if the compiler rejects it.
        seed("rc", script.filename().string(), text);
        tlxrc::Compiler compiler;
        if (!compiler.CompileFile(script.string())) {
            fail("cannot compile " + script.string());
            continue;
        }
        for (const tlxrc::Resource& r : compiler.Resources()) {
            if (!r.type.isId)
                continue;
            const std::string name = script.stem().string() + "_" + std::to_string(r.name.id) + r.name.name;
            // The type is tested first, so a counter moves only for its own kind. The counters run
            // over both scripts together: after six dialogs a seventh fails this test, matches no
            // later one and is skipped.
            if (r.type.id == 5 && dialogs++ < 6) // RT_DIALOG
                seed("template", "dialog_" + name, r.data);
            else if (r.type.id == 4 && menus++ < 4) // RT_MENU
                seed("template", "menu_" + name, r.data);
            else if ((r.type.id == 2 || r.type.id == 3 || r.type.id == 1) && pictures++ < 6) // bitmap, icon, cursor
                seed("image", "resource_" + std::to_string(r.type.id) + "_" + name, r.data);
        }
        if (!compiler.VersionRecord().empty())
            seed("version", script.stem().string() + ".so",
                 elfWithSection(TLX_VERSION_SECTION, compiler.VersionRecord()));
    }
    for (const char* picture : {"demo.bmp", "demo.ico", "demo.cur"})
        seed("image", picture, fileBytes(checkout / "tests/tools/rc" / picture));
}

// ---- cue sheets, over the fuzz target's own track files a.bin (10 sectors) and b.bin (150) ----

void cueSeeds() {
    // Index times are minutes:seconds:frames with 75 frames to the second. Track 3 thus has its
    // indexes at sectors 75 and 95, inside the 150 sectors of b.bin. The sheet has both a quoted
    // and an unquoted file name.
    seedText("cue", "two files.cue",
             "REM made by hand\r\nCATALOG 0000000000000\r\nFILE \"a.bin\" BINARY\r\n  TRACK 01 MODE2/2352\r\n"
             "    FLAGS DCP\r\n    INDEX 01 00:00:00\r\nFILE b.bin BINARY\r\n  TRACK 02 AUDIO\r\n"
             "    PREGAP 00:02:00\r\n    INDEX 01 00:00:00\r\n  TRACK 03 AUDIO\r\n    INDEX 00 00:01:00\r\n"
             "    INDEX 01 00:01:20\r\n    POSTGAP 00:00:10\r\n");
    seedText("cue", "one track.cue",
             "FILE b.bin BINARY\n TRACK 01 MODE1/2352\n  TITLE \"Holiday\"\n  INDEX 01 00:00:05\n");
}

// ---- a skin: pictures by the picture kit's encoder, and its settings ----

void skinSeeds() {
    CxImage colour;
    colour.Create(8, 4);
    // Gives all 32 pixels different values; for x = 1 and y = 2 the value is 0x406080 + 0x20 =
    // 0x4060A0.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            colour.SetPixel(x, y, DWORD(0x203040 * (x + 1) + 0x10 * y));
    const std::vector<BYTE> rgb = colour.Encode();
    seed("skin", "element.bmp", Bytes(rgb.begin(), rgb.end()));
    // Changes the picture in place, so the colour version has to be encoded before this.
    colour.GrayScale(); // as a zone map: grey levels
    const std::vector<BYTE> grey = colour.Encode();
    seed("skin", "zones.bmp", Bytes(grey.begin(), grey.end()));
    seedText("skin", "skin.ini",
             "[Module]\nTextColor=E2DCD8\nDisabledTextColor=0x706762\n\n[ListView]\nFocusTextColor=FFFFFF\n"
             "[Common]\nFont=DejaVu Sans\n[GroupBox]\nBorderAlpha=110\nBackgroundAlpha=-36\n");
}

// ---- DVD title sets: information files and a VOB by the engines' writers ----

void vobSeeds(const Bytes& vob) {
    using namespace mpdx;
    // Puts the information file's length in two bytes, high byte first, before the file itself,
    // and the VOB after it. An empty information file gives 00 00 and then the VOB alone. The
    // length must fit in 16 bits.
    const auto input = [&](const Bytes& ifo) {
        Bytes b = {uint8_t(ifo.size() >> 8), uint8_t(ifo.size())};
        b.insert(b.end(), ifo.begin(), ifo.end());
        b.insert(b.end(), vob.begin(), vob.end());
        return b;
    };
    seed("vob", "vob only", input({}));
    // Reads back what ifoSeeds wrote, so that must have run first. If the title set could not be
    // encoded the file is absent, and this seed is left out.
    const fs::path vts = g_out / "ifo" / "vts.ifo";
    if (fs::exists(vts))
        seed("vob", "title set", input(fileBytes(vts)));
}

// ---- UDF and ISO 9660 descriptors of an image header ----

void udfSeeds() {
    using namespace mpdx;
    std::vector<uint8_t> header(size_t(kPartitionStart + 8) * kUdfSector, 0);
    // A fixed time instead of the clock, so that repeated runs give the same descriptors.
    const ImageTime now{2024, 5, 17, 12, 30, 0, 120};
    buildVolumeDescriptors(header.data(), now);
    buildFileSet(header.data(), now);
    putIsoVolumeDescriptors(header.data(), 21, 25, now);
    // The entry's block number counts from the start of the partition, while the buffer starts at
    // sector 0 of the image; hence kPartitionStart is added for the address but not for the
    // argument.
    putFolderEntry(header.data() + size_t(kPartitionStart + kRootEntryBlock) * kUdfSector, kRootEntryBlock, 0, 2, 40,
                   kRootEntryBlock + 1, now);
    // Each seed is a single sector cut from the header. Sector 16 is where ISO 9660 volume
    // descriptors begin.
    for (uint32_t sector : {16u, kMainSequenceSector, kMainSequenceSector + 2, kPartitionStart + kRootEntryBlock})
        seed("udf", "sector_" + std::to_string(sector),
             Bytes(header.begin() + sector * kUdfSector, header.begin() + (sector + 1) * kUdfSector));
}

// ---- encoding-options files by the options writer, and DVD list files ----

void optionsSeeds() {
    const fs::path file = g_out / "options.txpf";
    MediaCompressorCatalog compressors;
    CompressSettings profile(compressors);
    if (!SaveEncodingOptionsFile(&profile, WindowsPathFromLinux(file.string()).c_str()))
        fail("cannot save an encoding-options file");
    seed("options", "options.txpf", fileBytes(file));
    fs::remove(file);
    seedText("options", "dvd.lst", "Z:\\dvd\\VIDEO_TS\\VTS_01_1.VOB\r\nZ:\\dvd\\VIDEO_TS\\VTS_01_2.VOB\r\n\r\n");
}

// ---- the state file and a cutter project, by the program's own writers ----

// A cutter with two clips of one file and one of another.
void fillCutter(tlxTimeline& cutter) {
    for (const char* file : {"C:\\Video\\holiday.avi", "C:\\Video\\holiday.avi", "Z:\\media\\clip.mpg"}) {
        cutter.OnMediumOpened(600000000);
        cutter.MarkIn(20000000);
        cutter.MarkOut(90000000);
        cutter.AddClip(file);
    }
}

void stateSeeds() {
    // The order of these locals matters: later ones are built from earlier ones, and destruction
    // in reverse order lets the users go before what they use.
    MuxProgressWindow muxWindow(GetAppLog());
    MediaCompressorCatalog compressors;
    const ConversionServices conversion =
        ProgramConversionServices(muxWindow, compressors, mpdx::Multiplexer::BesideProgram());
    xMediaPlayer player;
    MediaDetDetector detector;
    tlxTimeline cutter(detector, conversion, &player);
    fillCutter(cutter);
    tlxArchiveModule discs(ProgramArchiveServices(conversion));
    tlxConvertModule convert(ProgramConvertServices(conversion, discs));
    tlxConvertTracks::CAssoc* track = convert.Tracks().NewAssoc();
    track->key.SetPath("C:\\Video\\holiday.avi");
    track->value.destName = "holiday";
    track->value.title = "Holiday";
    tlxPlaylist playlist;
    for (const char* file : {"C:\\Video\\holiday.avi", "Z:\\media\\clip.mpg"})
        playlist[file].SetFile(file);
    tlxOptions& options = GetOptions();
    // The options object is reached through a reference from GetOptions, so it is reset first to
    // store defaults and not whatever it held.
    options.ResetDefaults();
    // As the program stores it at its end.
    const fs::path file = g_out / "state.dat";
    iArchive* archive = xArchive::Open();
    // Must come before the first SerializeChild: a Serialize method asks the archive for its
    // direction, and would otherwise load from it instead of storing.
    archive->SetStoring(1);
    archive->SetString("versionString", tlxApp::kStateVersion);
    archive->SerializeChild("Options", &options);
    archive->SerializeChild("playlist", &playlist);
    archive->SerializeChild("ConvertModule", &convert);
    archive->SerializeChild("EditModule", &cutter);
    archive->SerializeChild("Player", &player);
    if (!archive->Save(WindowsPathFromLinux(file.string()).c_str()))
        fail("cannot save a state file");
    archive->Close();
    seed("state", "state.dat", fileBytes(file));
    fs::remove(file);

    const fs::path project = g_out / "project.txep";
    if (!cutter.SaveProject(WindowsPathFromLinux(project.string()).c_str()))
        fail("cannot save a cutter project");
    seed("project", "project.txep", fileBytes(project));
    fs::remove(project);
}

// ---- a saved filter graph by the graph's writer ----

void graphSeeds() {
    auto* graph = static_cast<IGraphBuilder*>(tlx::dshow::CreateFilterGraph());
    IUnknown* filters[] = {tlx::dshow::CreateInfiniteTee(), tlx::dshow::CreateColourConverter()};
    const char16_t* names[] = {u"Tee", u"Colour \"converter\""};
    for (int i = 0; i < 2; ++i) {
        IBaseFilter* filter = nullptr;
        // QueryInterface adds a reference of its own, so both it and the one from creation are
        // released below. The graph keeps the filter alive until it is released itself.
        filters[i]->QueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&filter));
        graph->AddFilter(filter, names[i]);
        filter->Release();
        filters[i]->Release();
    }
    // Shared with the stream, so the saved bytes can still be read after the stream has been
    // released.
    auto bytes = std::make_shared<std::vector<BYTE>>();
    IStream* stream = new tlx::com::MemoryStream(bytes);
    if (FAILED(tlx::dshow::SaveGraph(graph, stream)))
        fail("cannot save a filter graph");
    stream->Release();
    graph->Release();
    seed("graph", "two filters.grf", Bytes(bytes->begin(), bytes->end()));
}

void registrySeeds() {
    using namespace tlx::win32;
    RegNode root;
    RegNode& key = root.AddChild("Software").AddChild("Talvix");
    // The numbers are the Windows value types: 1 string, 4 DWORD, 3 binary, 7 list of strings.
    // Data is stored raw, so strings bring their own zero, the DWORD 16 is 10 00 00 00, and a
    // second zero ends the list of "a" and "b".
    key.values.push_back({"", 1, {'d', 'e', 'f', 0}});
    key.values.push_back({"Language", 1, {'d', 'e', 0}});
    key.values.push_back({"Window", 4, {0x10, 0, 0, 0}});
    key.values.push_back({"Recent", 3, {0, 1, 0xFE, 0xFF}});
    key.values.push_back({"Paths", 7, {'a', 0, 'b', 0, 0}});
    key.AddChild("Empty");
    seedText("registry", "user.reg", FormatHive(root, "HKEY_CURRENT_USER"));
}

void iniSeeds() {
    seedText("ini", "program.ini",
             "; settings\n[Main]\nLanguage=de\nWindow=10, 20 ,300,200\n\n[Recent]\nFile1=C:\\Video\\a.mpg\n"
             "File2 = \"quoted\"  \nNumber=-42\n[Empty]\n");
    // Sections and keys that differ only in case, a line without a name and a line without an
    // equals sign.
    seedText("ini", "crlf.ini", "[A]\r\nkey=value\r\n[a]\r\nKEY=second\r\n=nameless\r\nnoequals\r\n");
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <output folder> <checkout folder>\n", argv[0]);
        return 2;
    }
    g_out = argv[1];
    // Clears the whole output folder so that seeds of earlier runs do not linger. Whatever else is
    // in it goes too, so the argument must name a folder kept for the corpus alone.
    fs::remove_all(g_out);
    fs::create_directories(g_out);

    seed("archive", "stored.bin", storedArchive());
    {
        fuzz::SampleList list;
        for (int i = 0; i < 3; ++i) {
            list.entries[i].seconds = 10 * i;
            list.entries[i].name = ("clip" + std::to_string(i) + ".mpg").c_str();
        }
        list.cover.SetPath("C:\\Video\\cover.bmp");
        const fs::path file = g_out / "list.txpl";
        if (!SaveItemFile(&list, WindowsPathFromLinux(file.string()).c_str(), "TXPL"))
            fail("cannot save an item file");
        seed("itemfile", "list.txpl", fileBytes(file));
        fs::remove(file);
    }

    // The lengths roughly match: five pictures at 25 per second last 200 ms, nine MPEG audio
    // frames of 24 ms last 216 ms, and seven AC-3 frames of 32 ms last 224 ms.
    const Bytes video = videoStream(5), mp2 = mpegAudio(9), ac3 = ac3Audio(7), lpcm(38400, 0x11);
    const Bytes dvd = muxed(video, StreamKindAc3, ac3, "ac3.vob");
    seed("demux", "mp2.vob", muxed(video, StreamKindMpegAudio, mp2, "mp2.vob"));
    seed("demux", "ac3.vob", dvd);
    seed("demux", "lpcm.vob", muxed(video, StreamKindLpcm, Bytes(lpcm.begin(), lpcm.begin() + 9600), "lpcm.vob"));
    seed("probe", "video.m2v", video);
    seed("probe", "ac3.vob", dvd);
    seed("mux", "mp2", muxInput(0, video, mp2));
    seed("mux", "lpcm", muxInput(1, video, lpcm));
    seed("mux", "ac3", muxInput(2, video, ac3));
    // With an empty first part the length bytes are 00 00, and the whole multiplexed stream
    // follows as the second part.
    seed("mux", "program", muxInput(4, Bytes(), dvd));

    ifoSeeds();
    vobSeeds(dvd);
    cueSeeds();
    skinSeeds();
    udfSeeds();
    optionsSeeds();
    graphSeeds();
    stateSeeds();
    resourceSeeds(argv[2]);
    registrySeeds();
    iniSeeds();
    return g_failures ? 1 : 0;
}
