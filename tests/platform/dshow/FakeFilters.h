// Fake filters that drive the graph manager's rules in tests: a timed source, a converter, an
// in-place filter and a recording renderer, plus a fixture that gives each test its own registry
// and checks that every object it made is gone at the end.
#pragma once

#include "platform/dshow/Renderer.h"
#include "platform/dshow/Source.h"
#include "platform/dshow/Transform.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace fake {

using namespace tlx::dshow;

AM_MEDIA_TYPE Type(const GUID& major, const GUID& sub);
extern const AM_MEDIA_TYPE kYv12, kRgb24, kI420, kPcm;

DEFINE_GUID(CLSID_FakeSource, 0xA0000001, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8);
DEFINE_GUID(CLSID_FakeFileSource, 0xA0000002, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8);
DEFINE_GUID(CLSID_FakeRenderer, 0xA0000003, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8);
DEFINE_GUID(CLSID_FakeAudioRenderer, 0xA0000004, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8);
DEFINE_GUID(CLSID_ConvLow, 0xA0000005, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8);
DEFINE_GUID(CLSID_ConvHigh, 0xA0000006, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8);
DEFINE_GUID(CLSID_ConvDeadEnd, 0xA0000007, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8);
DEFINE_GUID(CLSID_ConvBack, 0xA0000008, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8);

constexpr REFERENCE_TIME kFrame = 400000; // 40 ms
constexpr REFERENCE_TIME kSecond = 10000000;

struct StreamSpec {
    AM_MEDIA_TYPE type;
    REFERENCE_TIME duration = kSecond;
    int failAfter = -1;          // FillBuffer fails once this many samples were delivered
    REFERENCE_TIME keyEvery = 0; // a seek starts at the key frame at or before the position
    bool stall = false;          // never delivers: FillBuffer waits until the thread is stopped
};

class FakeStream final : public CSourceStream {
public:
    FakeStream(CBaseFilter* filter, const std::u16string& name, const StreamSpec& spec);
    HRESULT CheckMediaType(const AM_MEDIA_TYPE* pmt) override;
    HRESULT GetMediaType(int position, AM_MEDIA_TYPE* pmt) override;
    HRESULT DecideBufferSize(IMemAllocator* alloc, ALLOCATOR_PROPERTIES* props) override;
    HRESULT FillBuffer(IMediaSample* sample) override;
    void OnSegmentStart(REFERENCE_TIME start) override;

    static std::atomic<int> threadsInFill; // streaming threads inside FillBuffer now

private:
    StreamSpec m_spec;
    REFERENCE_TIME m_next = 0;
    int m_delivered = 0;
};

class FakeSource : public CSource, public IFileSourceFilter {
public:
    FakeSource(const CLSID& clsid, const std::vector<StreamSpec>& streams);
    HRESULT QueryInterface(REFIID riid, void** ppv) override { return CSource::QueryInterface(riid, ppv); }
    ULONG AddRef() override { return CSource::AddRef(); }
    ULONG Release() override { return CSource::Release(); }
    HRESULT Load(LPCOLESTR pszFileName, const AM_MEDIA_TYPE* pmt) override;
    HRESULT GetCurFile(LPOLESTR* ppszFileName, AM_MEDIA_TYPE* pmt) override;
    std::string file;
    AM_MEDIA_TYPE loadedType{};

protected:
    HRESULT QueryExtraInterface(REFIID riid, void** ppv) override;
};

// Converts `in` to `out`, copying the bytes.
class FakeConverter final : public CTransformFilter {
public:
    FakeConverter(const CLSID& clsid, const AM_MEDIA_TYPE& in, const AM_MEDIA_TYPE& out);
    HRESULT CheckInputType(const AM_MEDIA_TYPE* mtIn) override;
    HRESULT CheckTransform(const AM_MEDIA_TYPE* mtIn, const AM_MEDIA_TYPE* mtOut) override;
    HRESULT GetMediaType(int position, AM_MEDIA_TYPE* pmt) override;
    HRESULT DecideBufferSize(IMemAllocator* alloc, ALLOCATOR_PROPERTIES* props) override;
    HRESULT Transform(IMediaSample* in, IMediaSample* out) override;

private:
    AM_MEDIA_TYPE m_in, m_out;
};

// Records what reaches it; `accepts` is the one subtype it takes.
class FakeRenderer : public CBaseRenderer {
public:
    FakeRenderer(const CLSID& clsid, const GUID& accepts);
    HRESULT CheckMediaType(const AM_MEDIA_TYPE* pmt) override;
    HRESULT DoRenderSample(IMediaSample* sample) override;
    void OnPrerolled(IMediaSample* sample) override;

    std::vector<REFERENCE_TIME> Rendered();
    std::vector<REFERENCE_TIME> Prerolled();
    REFERENCE_TIME Segment() { return m_pin.SegmentStart(); }

private:
    GUID m_accepts;
    std::mutex m_lock;
    std::vector<REFERENCE_TIME> m_rendered, m_prerolled;
};

// A renderer that also answers IBasicAudio (volume only), as an audio renderer does.
class FakeAudioRenderer final : public FakeRenderer, public IBasicAudio {
public:
    FakeAudioRenderer() : FakeRenderer(CLSID_FakeAudioRenderer, MEDIASUBTYPE_PCM) {}
    HRESULT QueryInterface(REFIID riid, void** ppv) override { return FakeRenderer::QueryInterface(riid, ppv); }
    ULONG AddRef() override { return FakeRenderer::AddRef(); }
    ULONG Release() override { return FakeRenderer::Release(); }
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }
    HRESULT put_Volume(long v) override {
        volume = v;
        return S_OK;
    }
    HRESULT get_Volume(long* v) override {
        *v = volume;
        return S_OK;
    }
    HRESULT put_Balance(long) override { return E_NOTIMPL; }
    HRESULT get_Balance(long*) override { return E_NOTIMPL; }
    long volume = 0;

protected:
    HRESULT QueryExtraInterface(REFIID riid, void** ppv) override;
};

// A filter made directly (one reference, released by the caller).
FakeSource* NewSource(const std::vector<StreamSpec>& streams);
FakeRenderer* NewRenderer(const GUID& accepts = MEDIASUBTYPE_RGB24);

// Each test: its own registry folder, the layer's classes and the fakes in the class table, and
// a check that every reference-counted object made during the test is gone at its end.
class GraphTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Registers a class in the legacy filter category with one input pin of `in` (and an output
    // pin of `out` unless it is a renderer).
    void RegisterFilter(const CLSID& clsid, const char* name, DWORD merit, const AM_MEDIA_TYPE& in,
                        const AM_MEDIA_TYPE* out, bool renderer = false);
    IGraphBuilder* NewGraph();
    std::string TempPath(const std::string& name);

    long m_live = 0;
    std::string m_dir;
};

std::vector<std::string> FilterNames(IGraphBuilder* graph);
IPin* PinOf(IBaseFilter* filter, PIN_DIRECTION dir, int n = 0);
// Adds the filters under their names and connects each one's first output to the next one's
// first input directly; the first failure is returned.
HRESULT AddChain(IGraphBuilder* graph, const std::vector<std::pair<IBaseFilter*, const char16_t*>>& chain);

} // namespace fake
