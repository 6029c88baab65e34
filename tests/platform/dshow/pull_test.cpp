// Pull streaming: an IAsyncReader source read synchronously and by queued requests, with
// flushing; and the graph choosing the async reader for a file nothing else claims.
#include "FakeFilters.h"

#include "platform/com/ComApi.h"
#include "platform/dshow/AsyncReader.h"

#include <cstring>
#include <fstream>

namespace fake {
namespace {

using tlx::com::ComPtr;

// Open loads the whole file into memory, and ReadAt and Size answer from that copy. A read
// therefore depends only on its position and length, and always returns S_OK; a short read shows
// only in the count it gives back.
class MemoryReader final : public CAsyncReaderFilter {
public:
    MemoryReader() : CAsyncReaderFilter(CLSID_AsyncReader) {}
    HRESULT ReadAt(LONGLONG position, LONG length, BYTE* buffer, LONG* read) override {
        // What remains from the position goes negative when the position is past the end, so the
        // count is clamped at 0 and nothing is copied. At position 990 with length 20, 10 of the
        // 1000 bytes are left and 10 are copied.
        LONGLONG left = LONGLONG(m_bytes.size()) - position;
        *read = LONG(std::max<LONGLONG>(0, std::min<LONGLONG>(length, left)));
        if (*read)
            std::memcpy(buffer, m_bytes.data() + position, size_t(*read));
        return S_OK;
    }
    LONGLONG Size() override { return LONGLONG(m_bytes.size()); }

protected:
    HRESULT Open(const std::string& name) override {
        std::ifstream in(name, std::ios::binary);
        if (!in)
            return HRESULT_FROM_WIN32(2);
        m_bytes.assign(std::istreambuf_iterator<char>(in), {});
        return S_OK;
    }

private:
    std::string m_bytes;
};

// A splitter's input: takes a byte stream; the test pulls through the connected reader.
class PullInput final : public CBasePin {
public:
    explicit PullInput(CBaseFilter* f) : CBasePin(f, u"Input", PINDIR_INPUT) {}
    HRESULT CheckMediaType(const AM_MEDIA_TYPE* pmt) override {
        // Only the major type is looked at, so a byte stream of whatever subtype connects.
        return pmt->majortype == MEDIATYPE_Stream ? S_OK : S_FALSE;
    }
};

class PullSplitter final : public CBaseFilter {
public:
    PullSplitter() : CBaseFilter(CLSID_ConvHigh), m_in(this) {}
    int GetPinCount() override { return 1; }
    // The pin is a member of the filter, so it lives as long as the filter does and is not
    // allocated separately.
    CBasePin* GetPin(int n) override { return n == 0 ? &m_in : nullptr; }

private:
    PullInput m_in;
};

class Pull : public GraphTest {
protected:
    // The byte at offset i is i modulo 256, so a read can be checked from its offset alone: offset
    // 256 holds 0 and offset 999 holds 231.
    std::string MakeFile() {
        std::string path = TempPath("bytes.bin");
        std::ofstream out(path, std::ios::binary);
        for (int i = 0; i < 1000; ++i)
            out.put(char(i & 0xFF));
        return path;
    }
};

TEST_F(Pull, ReadsSynchronouslyAndByRequests) {
    std::string path = MakeFile();
    // The class must be registered before AddSourceFilter, because the graph creates the reader
    // through it. The last line of the test takes it out again, so later tests don't find it.
    tlx::com::RegisterClassObject(CLSID_AsyncReader,
                                  []() -> IUnknown* { return static_cast<IBaseFilter*>(new MemoryReader); });
    IGraphBuilder* graph = NewGraph();
    IBaseFilter* source = nullptr;
    // Nothing claims ".bin": the graph takes the async reader, as a byte stream.
    ASSERT_EQ(graph->AddSourceFilter(tlx::com::ToOle(path).c_str(), nullptr, &source), S_OK);
    IBaseFilter* splitter = new PullSplitter;
    graph->AddFilter(splitter, u"Splitter");
    IPin* out = PinOf(source, PINDIR_OUTPUT);
    IPin* in = PinOf(splitter, PINDIR_INPUT);
    ASSERT_EQ(graph->ConnectDirect(out, in, nullptr), S_OK);
    auto reader = ComPtr<IPin>(out).As<IAsyncReader>(IID_IAsyncReader);
    ASSERT_TRUE(reader);

    LONGLONG total = 0, available = 0;
    ASSERT_EQ(reader->Length(&total, &available), S_OK);
    EXPECT_EQ(total, 1000);
    BYTE buf[64];
    ASSERT_EQ(reader->SyncRead(256, 4, buf), S_OK);
    EXPECT_EQ(buf[0], 0);
    EXPECT_EQ(buf[3], 3);
    EXPECT_EQ(reader->SyncRead(990, 20, buf), S_FALSE); // short at the end
    EXPECT_EQ(buf[9], BYTE(999 & 0xFF));

    // Two buffers, because both requests are out at the same time. Each holds 64 bytes, the length
    // of each span asked for below.
    ALLOCATOR_PROPERTIES want{2, 64, 1, 0};
    IMemAllocator* alloc = nullptr;
    ASSERT_EQ(reader->RequestAllocator(nullptr, &want, &alloc), S_OK);
    ASSERT_EQ(alloc->Commit(), S_OK);
    IMediaSample *a = nullptr, *b = nullptr;
    alloc->GetBuffer(&a, nullptr, nullptr, 0);
    alloc->GetBuffer(&b, nullptr, nullptr, 0);
    // A request names its bytes through the sample's times, one byte being 10000000 units. The
    // first asks for bytes 100 to 164; the second for 980 to 1044, which runs 44 past the end of
    // the file.
    REFERENCE_TIME s1 = 100 * 10000000LL, e1 = 164 * 10000000LL, s2 = 980 * 10000000LL, e2 = 1044 * 10000000LL;
    a->SetTime(&s1, &e1);
    b->SetTime(&s2, &e2);
    ASSERT_EQ(reader->Request(a, 1), S_OK);
    ASSERT_EQ(reader->Request(b, 2), S_OK);
    IMediaSample* done = nullptr;
    DWORD_PTR user = 0;
    EXPECT_EQ(reader->WaitForNext(1000, &done, &user), S_OK);
    EXPECT_EQ(done, a);
    EXPECT_EQ(user, 1u);
    EXPECT_EQ(done->GetActualDataLength(), 64);
    // The sample comes back with its reference, so releasing it through done returns the buffer to
    // the allocator. The GetBuffer for the flush below depends on a buffer being free.
    done->Release();
    EXPECT_EQ(reader->WaitForNext(1000, &done, &user), S_FALSE); // read short: 20 bytes left
    EXPECT_EQ(done->GetActualDataLength(), 20);
    done->Release();
    // Both requests have been collected, so the wait runs out and the pointer is cleared instead
    // of keeping the previous sample.
    EXPECT_EQ(reader->WaitForNext(10, &done, &user), VFW_E_TIMEOUT);
    EXPECT_EQ(done, nullptr);

    // A flush hands queued requests back unread, then answers at once.
    alloc->GetBuffer(&a, nullptr, nullptr, 0);
    a->SetTime(&s1, &e1);
    reader->Request(a, 3);
    reader->BeginFlush();
    // The refused request is not queued: the waits that follow return the sample once, with the 3
    // of the first request, and then nothing.
    EXPECT_EQ(reader->Request(a, 4), VFW_E_WRONG_STATE);
    EXPECT_EQ(reader->WaitForNext(1000, &done, &user), VFW_E_WRONG_STATE);
    EXPECT_EQ(done, a);
    EXPECT_EQ(user, 3u);
    done->Release();
    EXPECT_EQ(reader->WaitForNext(1000, &done, &user), VFW_E_WRONG_STATE);
    EXPECT_EQ(done, nullptr);
    reader->EndFlush();
    alloc->Decommit();
    alloc->Release();
    // Dropped by hand, since as a local it would hold its reference until the end of the test,
    // after the graph is released and the class unregistered. The file pointer below is reset for
    // the same reason.
    reader.Reset();

    AM_MEDIA_TYPE mt{};
    LPOLESTR name = nullptr;
    auto file = ComPtr<IBaseFilter>(source).As<IFileSourceFilter>(IID_IFileSourceFilter);
    ASSERT_EQ(file->GetCurFile(&name, &mt), S_OK);
    EXPECT_EQ(tlx::com::FromOle(name), path);
    EXPECT_EQ(mt.majortype, MEDIATYPE_Stream);
    CoTaskMemFree(name);
    FreeMediaType(mt);
    // The path doesn't exist, yet the answer is not a missing file: a reader that already has its
    // file refuses a second one before trying to open it.
    EXPECT_EQ(file->Load(u"/no/such/file", nullptr), VFW_E_ALREADY_CONNECTED);
    file.Reset();
    out->Release();
    in->Release();
    source->Release();
    splitter->Release();
    graph->Release();
    tlx::com::UnregisterClassObject(CLSID_AsyncReader);
}

} // namespace
} // namespace fake
