// A graph saved as a graph file: a compound file holding the "ActiveMovieGraph" stream, which
// libgsf opens on its own and a new graph loads back with the same filters and connections.
#include "FakeFilters.h"

#include "platform/com/ComApi.h"
#include "platform/com/Storage.h"

#include <gsf/gsf.h>

namespace fake {
namespace {

using tlx::com::ComPtr;
using tlx::com::ToOle;

// The helpers go through the storage interfaces as a program would: open the compound file, open
// the one stream in it, and hand that to the graph's IPersistStream. The stream is always released
// before its storage.
class GraphFile : public GraphTest {
protected:
    HRESULT SaveTo(IGraphBuilder* graph, const std::string& path) {
        IStorage* stg = nullptr;
        // In transacted mode what is written stays out of the file until Commit.
        HRESULT hr = StgCreateDocfile(ToOle(path).c_str(),
                                      STGM_CREATE | STGM_TRANSACTED | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &stg);
        if (FAILED(hr))
            return hr;
        IStream* stream = nullptr;
        hr = stg->CreateStream(u"ActiveMovieGraph", STGM_WRITE | STGM_CREATE | STGM_SHARE_EXCLUSIVE, 0, 0, &stream);
        if (SUCCEEDED(hr)) {
            auto persist = ComPtr<IGraphBuilder>(graph).As<IPersistStream>(IID_IPersistStream);
            // TRUE asks the graph to count itself as unchanged after the save.
            hr = persist->Save(stream, TRUE);
            stream->Release();
            // Commits only a complete save. After a failure the storage is released uncommitted
            // and the changes are dropped.
            if (SUCCEEDED(hr))
                hr = stg->Commit(STGC_DEFAULT);
        }
        stg->Release();
        return hr;
    }
    HRESULT LoadFrom(IGraphBuilder* graph, const std::string& path) {
        IStorage* stg = nullptr;
        HRESULT hr = StgOpenStorage(ToOle(path).c_str(), nullptr, STGM_READ | STGM_SHARE_DENY_WRITE, nullptr, 0, &stg);
        if (FAILED(hr))
            return hr;
        IStream* stream = nullptr;
        // A stream inside a storage has to be opened for exclusive sharing, even for reading and
        // even though the file itself is shared with other readers.
        hr = stg->OpenStream(u"ActiveMovieGraph", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream);
        if (SUCCEEDED(hr)) {
            hr = ComPtr<IGraphBuilder>(graph).As<IPersistStream>(IID_IPersistStream)->Load(stream);
            stream->Release();
        }
        stg->Release();
        return hr;
    }
    // Puts any text in the stream, so tests can store graphs that Save would not write. It returns
    // void because ASSERT_EQ needs that, and a failure leaves only this helper, not the test that
    // called it.
    void WriteRawGraph(const std::string& path, const std::u16string& text) {
        IStorage* stg = nullptr;
        ASSERT_EQ(StgCreateDocfile(ToOle(path).c_str(), STGM_CREATE | STGM_READWRITE, 0, &stg), S_OK);
        IStream* stream = nullptr;
        stg->CreateStream(u"ActiveMovieGraph", STGM_WRITE | STGM_CREATE, 0, 0, &stream);
        // The length is in bytes, two for each UTF-16 unit, with no terminator: "hello" takes 10.
        stream->Write(text.data(), ULONG(text.size() * 2), nullptr);
        stream->Release();
        ASSERT_EQ(stg->Commit(STGC_DEFAULT), S_OK);
        stg->Release();
    }
};

TEST_F(GraphFile, SavedGraphIsACompoundFileThatLoadsBack) {
    std::string path = TempPath("saved graph.grf");
    IGraphBuilder* graph = NewGraph();
    FakeSource* src = NewSource({{kYv12}});
    src->Load(u"C:\\clips\\holiday \"cut\".mpg", nullptr); // a quote in the name is not a delimiter

    IBaseFilter* conv = new FakeConverter(CLSID_ConvLow, kYv12, kRgb24);
    IBaseFilter* ren = NewRenderer();
    ASSERT_EQ(AddChain(graph, {{src, u"Source"}, {conv, u"Converter"}, {ren, u"Renderer"}}), S_OK);
    // The graph holds its own references from here on. The cast gives the braced list one element
    // type, which the loop needs.
    for (IBaseFilter* f : {static_cast<IBaseFilter*>(src), conv, ren})
        f->Release();
    ASSERT_EQ(SaveTo(graph, path), S_OK);
    // Taken before the graph goes away, to compare with the graph loaded later.
    auto names = FilterNames(graph);
    graph->Release();

    // libgsf reads the file by itself.
    GError* err = nullptr;
    GsfInput* input = gsf_input_stdio_new(path.c_str(), &err);
    ASSERT_NE(input, nullptr);
    GsfInfile* ole = gsf_infile_msole_new(input, &err);
    ASSERT_NE(ole, nullptr);
    GsfInput* child = gsf_infile_child_by_name(ole, "ActiveMovieGraph");
    ASSERT_NE(child, nullptr);
    // The size is in bytes, so half of it gives the UTF-16 units. The string adds its own
    // terminator, which c_str() below relies on.
    std::u16string text(size_t(gsf_input_size(child)) / 2, u'\0');
    ASSERT_TRUE(gsf_input_read(child, text.size() * 2, reinterpret_cast<guint8*>(text.data())));
    std::string utf8 = tlx::com::FromOle(text.c_str());
    EXPECT_NE(utf8.find("FILTERS"), std::string::npos);
    // A filter's line has its quoted name, a space and its class id.
    EXPECT_NE(utf8.find("\"Converter\" " + tlx::com::GuidToString(CLSID_ConvLow)), std::string::npos);
    EXPECT_NE(utf8.find("CONNECTIONS"), std::string::npos);
    g_object_unref(child);
    g_object_unref(ole);
    g_object_unref(input);

    // The class table holds the fake source and renderer under their own CLSIDs.
    IGraphBuilder* again = NewGraph();
    ASSERT_EQ(LoadFrom(again, path), S_OK);
    // The comparison includes the order, so the filters must also be listed as they were in the
    // saved graph.
    EXPECT_EQ(FilterNames(again), names);
    IBaseFilter* loaded = nullptr;
    ASSERT_EQ(again->FindFilterByName(u"Source", &loaded), S_OK);
    // The path went through the file, quotes included, and was loaded into the new source.
    EXPECT_EQ(static_cast<FakeSource*>(loaded)->file, "C:\\clips\\holiday \"cut\".mpg");
    loaded->Release();
    ASSERT_EQ(again->FindFilterByName(u"Renderer", &loaded), S_OK);
    IPin* in = PinOf(loaded, PINDIR_INPUT);
    IPin* peer = nullptr;
    // The renderer's input has a peer again, so connections are restored as well as filters.
    EXPECT_EQ(in->ConnectedTo(&peer), S_OK);
    if (peer)
        peer->Release();
    in->Release();
    loaded->Release();
    again->Release();
}

// A load that fails at any point must take back what it has already added. The unknown class and
// the missing filter both come after a valid renderer line, so they fail when there may already be
// a filter to remove.
TEST_F(GraphFile, BadGraphFilesLeaveTheGraphAsItWas) {
    struct Case {
        const char* what;
        // The whole stream. In the missing filter case only number 0001 is listed, and the
        // connection names 0007.
        std::u16string text;
        HRESULT hr;
    } cases[] = {
        {"not a graph", u"hello", VFW_E_INVALID_FILE_FORMAT},
        {"bad class text", u"0003\r\nFILTERS\r\n0001 \"A\" {nonsense}\r\nCONNECTIONS\r\nEND\r\n", VFW_E_INVALID_CLSID},
        {"unknown class",
         u"0003\r\nFILTERS\r\n0001 \"R\" " + ToOle(tlx::com::GuidToString(CLSID_FakeRenderer)) +
             u"\r\n0002 \"A\" {00000000-0000-0000-0000-0000000000AB}\r\nCONNECTIONS\r\nEND\r\n",
         REGDB_E_CLASSNOTREG},
        {"connection to a missing filter",
         u"0003\r\nFILTERS\r\n0001 \"R\" " + ToOle(tlx::com::GuidToString(CLSID_FakeRenderer)) +
             u"\r\nCONNECTIONS\r\n0001 \"Out0\" 0007 \"In\" {00000000-0000-0000-0000-000000000000} "
             u"{00000000-0000-0000-0000-000000000000}\r\nEND\r\n",
         VFW_E_INVALID_FILE_FORMAT},
        {"no end", u"0003\r\nFILTERS\r\nCONNECTIONS\r\n", VFW_E_INVALID_FILE_FORMAT},
        {"unterminated name", u"0003\r\nFILTERS\r\n0001 \"A {00000000-0000-0000-0000-000000000000}\r\nEND\r\n",
         VFW_E_INVALID_FILE_FORMAT},
        {"file line before any filter", u"0003\r\nFILTERS\r\nSOURCE \"x\"\r\nCONNECTIONS\r\nEND\r\n",
         VFW_E_INVALID_FILE_FORMAT},
    };
    for (const Case& c : cases) {
        // The same file serves every case, because STGM_CREATE replaces what the last one left.
        std::string path = TempPath("bad.grf");
        WriteRawGraph(path, c.text);
        IGraphBuilder* graph = NewGraph();
        EXPECT_EQ(LoadFrom(graph, path), c.hr) << c.what;
        EXPECT_TRUE(FilterNames(graph).empty()) << c.what;
        graph->Release();
    }
}

} // namespace
} // namespace fake
