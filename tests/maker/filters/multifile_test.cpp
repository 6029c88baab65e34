// The multiple-file source over a DVD-Video file set made at test time (menus in the title set, so
// its VOB list starts with the menu VOB): a chosen chain delivers exactly its cells, read from
// VTS_01_1.VOB onward; chosen audio tracks come out raw as FFmpeg extracts them; subpictures
// reach their file. Without a chain it joins the listed files, and a new list replaces the old.
#include "MakerTestSupport.h"

#include "../../dvd/DvdTestSupport.h"
#include "platform/com/ComApi.h"
#include "maker/filters/MakerInterfaces.h"

#include <filesystem>
#include <fstream>

namespace makertest {
namespace {

using maker::filters::IDvdSourceSettings;

class MultiFile : public MakerGraphTest {
protected:
    // The source with the list loaded and configured, and its output as a splitter reads it.
    struct PulledSource {
        tlx::com::ComPtr<IBaseFilter> source;
        tlx::com::ComPtr<IAsyncReader> reader;
    };
    PulledSource Pulled(const std::string& list, const std::function<void(IDvdSourceSettings*)>& configure) {
        PulledSource pulled;
        pulled.source = tlx::com::ComPtr<IBaseFilter>::Adopt(Create(CLSID_MakerMultiFileSource));
        EXPECT_EQ(
            pulled.source.As<IFileSourceFilter>(IID_IFileSourceFilter)->Load(tlx::com::ToOle(list).c_str(), nullptr),
            S_OK);
        configure(pulled.source.As<IDvdSourceSettings>(IID_IDvdSourceSettings).Get());
        IEnumPins* pins = nullptr;
        IPin* pin = nullptr;
        pulled.source->EnumPins(&pins);
        pins->Next(1, &pin, nullptr);
        pins->Release();
        pulled.reader = tlx::com::ComPtr<IPin>::Adopt(pin).As<IAsyncReader>(IID_IAsyncReader);
        return pulled;
    }
    void WriteList(const std::string& list, const std::vector<std::string>& files) {
        std::ofstream out(list, std::ios::binary);
        for (const std::string& f : files)
            out << f << "\r\n";
    }

    // Loads the list, configures the source and writes what it delivers to `output`.
    long Deliver(const std::vector<std::string>& lists, const std::string& output,
                 const std::function<void(IDvdSourceSettings*)>& configure = nullptr) {
        IBaseFilter* filter = Create(CLSID_MakerMultiFileSource);
        tlx::com::ComPtr<IBaseFilter> source(filter);
        auto load = source.As<IFileSourceFilter>(IID_IFileSourceFilter);
        for (const std::string& list : lists)
            EXPECT_EQ(load->Load(tlx::com::ToOle(list).c_str(), nullptr), S_OK);
        if (configure)
            configure(source.As<IDvdSourceSettings>(IID_IDvdSourceSettings).Get());
        load = {};
        source = {};
        IGraphBuilder* graph = NewGraph();
        IBaseFilter* writer = Create(CLSID_MakerEsFileWriter);
        tlx::com::ComPtr<IBaseFilter>(writer)
            .As<IFileSinkFilter>(IID_IFileSinkFilter)
            ->SetFileName(tlx::com::ToOle(output).c_str(), nullptr);
        graph->AddFilter(filter, u"Quorvane Multiple Filesource-Filter");
        graph->AddFilter(writer, u"Writer");
        EXPECT_EQ(Link(graph, filter, writer), S_OK);
        const long code = RunToEnd(graph);
        filter->Release();
        writer->Release();
        graph->Release();
        return code;
    }
};

TEST_F(MultiFile, ChainCellsAudioAndSubpictures) {
    const auto dvd = dvdtest::referenceSet(dvdtest::Reference::Pal) / "VIDEO_TS";
    const std::string list = Scratch("DVDSrc_20260101_120000.lst");
    WriteList(list, {(dvd / "VTS_01_0.VOB").string(), (dvd / "VTS_01_1.VOB").string()});

    const std::string first = Scratch("chain1.vob"), second = Scratch("chain2.vob");
    const std::string ac3 = Scratch("DVD_in_D_128.ac3"), mp2 = Scratch("track0xc0.mpa"), spu = Scratch("DVD_0.spu");
    EXPECT_EQ(Deliver({list}, first,
                      [&](IDvdSourceSettings* s) {
                          s->ClearStreams();
                          s->ResetSelection();
                          s->SetTitle(1);
                          s->SetPgc(0);
                          s->SetChainMode(1);
                          EXPECT_EQ(s->AddAudioTrack(ac3.c_str(), 0, 128), S_OK);
                          EXPECT_EQ(s->AddAudioTrack(mp2.c_str(), 0, 0xC0), S_OK);
                          EXPECT_EQ(s->AddSubpicture(spu.c_str(), 0), S_OK);
                          int count = 0;
                          s->GetAudioTrackCount(&count);
                          EXPECT_EQ(count, 2);
                      }),
              EC_COMPLETE);
    EXPECT_EQ(Deliver({list}, second,
                      [&](IDvdSourceSettings* s) {
                          s->SetTitle(1);
                          s->SetPgc(1);
                          s->SetChainMode(1);
                      }),
              EC_COMPLETE);

    // The two chains are the title VOB, in order: nothing of the menu VOB, nothing left out.
    std::vector<uint8_t> both = ReadFile(first);
    const std::vector<uint8_t> tail = ReadFile(second);
    ASSERT_FALSE(both.empty());
    ASSERT_FALSE(tail.empty());
    both.insert(both.end(), tail.begin(), tail.end());
    EXPECT_TRUE(both == ReadFile((dvd / "VTS_01_1.VOB").string()));

    // The audio tracks as FFmpeg copies them out of the delivered chain.
    const std::string refAc3 = Scratch("ref.ac3"), refMp2 = Scratch("ref.mp2");
    Make({"ffmpeg", "-y", "-v", "error", "-i", first, "-map", "0:i:0x80", "-c", "copy", "-f", "ac3", refAc3});
    Make({"ffmpeg", "-y", "-v", "error", "-i", first, "-map", "0:i:0x1c0", "-c", "copy", "-f", "mp2", refMp2});
    EXPECT_FALSE(ReadFile(ac3).empty());
    EXPECT_TRUE(ReadFile(ac3) == ReadFile(refAc3));
    EXPECT_FALSE(ReadFile(mp2).empty());
    EXPECT_TRUE(ReadFile(mp2) == ReadFile(refMp2));
    EXPECT_FALSE(ReadFile(spu).empty());
}

TEST_F(MultiFile, ANewListReplacesTheOldAndFilesAreJoined) {
    const std::string a = Scratch("a.bin"), b = Scratch("b.bin"), c = Scratch("c.bin");
    std::vector<uint8_t> bytesB(2048 * 3, 0xB0), bytesC(2048 * 40, 0xC0);
    std::ofstream(a, std::ios::binary) << std::string(2048, 'a');
    std::ofstream(b, std::ios::binary).write(reinterpret_cast<const char*>(bytesB.data()), long(bytesB.size()));
    std::ofstream(c, std::ios::binary).write(reinterpret_cast<const char*>(bytesC.data()), long(bytesC.size()));
    const std::string first = Scratch("first.lst"), second = Scratch("second.lst");
    WriteList(first, {a});
    std::ofstream(second, std::ios::binary) << b << "\n" << c << "\r\n";
    const std::string out = Scratch("joined.bin");
    EXPECT_EQ(Deliver({first, second}, out), EC_COMPLETE);
    bytesB.insert(bytesB.end(), bytesC.begin(), bytesC.end());
    EXPECT_TRUE(ReadFile(out) == bytesB);
}

TEST_F(MultiFile, AMissingListOrTitleSetFails) {
    IBaseFilter* filter = Create(CLSID_MakerMultiFileSource);
    auto load = tlx::com::ComPtr<IBaseFilter>(filter).As<IFileSourceFilter>(IID_IFileSourceFilter);
    EXPECT_NE(load->Load(tlx::com::ToOle(Scratch("none.lst")).c_str(), nullptr), S_OK);
    load = {};
    filter->Release();

    const auto dvd = dvdtest::referenceSet(dvdtest::Reference::Pal) / "VIDEO_TS";
    const std::string list = Scratch("list.lst");
    WriteList(list, {(dvd / "VTS_01_0.VOB").string(), (dvd / "VTS_01_1.VOB").string()});
    EXPECT_EQ(Deliver({list}, Scratch("none.vob"),
                      [](IDvdSourceSettings* s) {
                          s->SetTitle(7);
                          s->SetChainMode(1);
                      }),
              EC_ERRORABORT);
}

// Read by a splitter (IAsyncReader), the source gives the same chain, at any position.
TEST_F(MultiFile, ChainsAreReadAtAnyPositionWhenPulled) {
    const auto dvd = dvdtest::referenceSet(dvdtest::Reference::Pal) / "VIDEO_TS";
    const std::string list = Scratch("pulled.lst");
    WriteList(list, {(dvd / "VTS_01_0.VOB").string(), (dvd / "VTS_01_1.VOB").string()});
    std::vector<uint8_t> both;
    for (int pgc : {0, 1}) {
        PulledSource pulled = Pulled(list, [pgc](IDvdSourceSettings* settings) {
            settings->SetTitle(1);
            settings->SetPgc(pgc);
            settings->SetChainMode(1);
        });
        auto& reader = pulled.reader;
        ASSERT_TRUE(reader);
        LONGLONG total = 0, available = 0;
        ASSERT_EQ(reader->Length(&total, &available), S_OK);
        ASSERT_GT(total, 2048);
        std::vector<uint8_t> bytes(static_cast<size_t>(total));
        // The second half first, then the first: positions, not the order, decide.
        const LONGLONG half = total / 2048 / 2 * 2048;
        EXPECT_EQ(reader->SyncRead(half, LONG(total - half), bytes.data() + half), S_OK);
        EXPECT_EQ(reader->SyncRead(0, LONG(half), bytes.data()), S_OK);
        EXPECT_EQ(reader->SyncRead(total - 10, 20, std::vector<uint8_t>(20).data()), S_FALSE);
        both.insert(both.end(), bytes.begin(), bytes.end());
    }
    EXPECT_TRUE(both == ReadFile((dvd / "VTS_01_1.VOB").string()));
}

// With sound tracks named, the delivered chain carries only those of the title's audio streams,
// pushed or pulled alike and whatever positions are read: the others become padding of the same
// length, so the chain keeps its size and its cells.
TEST_F(MultiFile, OnlyTheChosenSoundTracksAreDelivered) {
    const auto dvd = dvdtest::referenceSet(dvdtest::Reference::Languages) / "VIDEO_TS";
    std::vector<std::string> vobs;
    for (int part = 1; std::filesystem::exists(dvd / ("VTS_01_" + std::to_string(part) + ".VOB")); ++part)
        vobs.push_back((dvd / ("VTS_01_" + std::to_string(part) + ".VOB")).string());
    const std::string list = Scratch("languages.lst");
    WriteList(list, vobs);
    auto chain = [](IDvdSourceSettings* s) {
        s->SetTitle(1);
        s->SetPgc(1);
        s->SetChainMode(1);
    };
    auto german = [&](IDvdSourceSettings* s) {
        chain(s);
        EXPECT_EQ(s->AddAudioTrack(nullptr, 0, 1), S_OK);
    };
    const std::string every = Scratch("every track.vob"), one = Scratch("german.vob");
    EXPECT_EQ(Deliver({list}, every, chain), EC_COMPLETE);
    EXPECT_EQ(Deliver({list}, one, german), EC_COMPLETE);
    auto audio = [](const std::string& file) { // the ids of the audio streams FFmpeg finds
        std::string out;
        makertest::Run(
            {"ffprobe", "-v", "error", "-select_streams", "a", "-show_entries", "stream=id", "-of", "csv=p=0", file},
            &out);
        return out;
    };
    EXPECT_EQ(audio(every), "0x80\n0x81\n");
    EXPECT_EQ(audio(one), "0x81\n");
    const std::vector<uint8_t> delivered = ReadFile(one);
    EXPECT_EQ(delivered.size(), ReadFile(every).size());

    // Pulled by a splitter, in reads that begin and end inside packs.
    PulledSource pulled = Pulled(list, german);
    auto& reader = pulled.reader;
    ASSERT_TRUE(reader);
    LONGLONG total = 0, available = 0;
    ASSERT_EQ(reader->Length(&total, &available), S_OK);
    ASSERT_EQ(total, LONGLONG(delivered.size()));
    std::vector<uint8_t> bytes(delivered.size());
    constexpr LONG kRead = 5000;
    for (LONGLONG at = 0; at < total; at += kRead) {
        const LONG n = LONG(std::min<LONGLONG>(kRead, total - at));
        ASSERT_EQ(reader->SyncRead(at, n, bytes.data() + at), S_OK) << at;
    }
    EXPECT_TRUE(bytes == delivered);
}

} // namespace
} // namespace makertest
