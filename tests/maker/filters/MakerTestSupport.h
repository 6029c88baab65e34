// Test support for the maker's filters: programs run with argument vectors, a source filter that
// pushes a raw file (frames or PCM that FFmpeg made) into a graph, and a fixture with its own
// registry, the layer's and the maker's classes, and a reference-count check.
#pragma once

#include "platform/dshow/Source.h"
#include "tests/support/TestPaths.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace makertest {

using namespace tlx::dshow;

// Exit code of a program (-1 when it cannot start); its standard output into `out` when given,
// its standard input from `in` when given.
int Run(const std::vector<std::string>& argv, std::string* out = nullptr, const std::string& in = "");
// Runs a command that makes test media; a failure fails the test.
bool Make(const std::vector<std::string>& argv);
// ffprobe's value of one entry (e.g. "stream=width") of the first stream of a file.
std::string Probe(const std::string& path, const std::string& entry, bool countFrames = false);
std::vector<uint8_t> ReadFile(const std::string& path);

AM_MEDIA_TYPE RawVideoType(const GUID& subtype, int width, int height, int bitsPerPixel, REFERENCE_TIME frameTime,
                           bool bottomUp = false);
AM_MEDIA_TYPE PcmType(int rate, int channels);
void FreeType(AM_MEDIA_TYPE& mt);

// Pushes a file in pieces of `chunk` bytes, each lasting `chunkTime`.
class RawStream final : public CSourceStream {
public:
    RawStream(CBaseFilter* filter, const AM_MEDIA_TYPE& type, const std::string& path, long chunk,
              REFERENCE_TIME chunkTime);
    ~RawStream() override;
    HRESULT CheckMediaType(const AM_MEDIA_TYPE* pmt) override;
    HRESULT GetMediaType(int position, AM_MEDIA_TYPE* pmt) override;
    HRESULT DecideBufferSize(IMemAllocator* alloc, ALLOCATOR_PROPERTIES* props) override;
    HRESULT FillBuffer(IMediaSample* sample) override;
    void OnSegmentStart(REFERENCE_TIME start) override;

private:
    AM_MEDIA_TYPE m_type;
    std::vector<uint8_t> m_data;
    long m_chunk;
    REFERENCE_TIME m_chunkTime;
    size_t m_pos = 0;
    int64_t m_index = 0;
};

class RawSource final : public CSource {
public:
    RawSource();
    void AddStream(const AM_MEDIA_TYPE& type, const std::string& path, long chunk, REFERENCE_TIME chunkTime);
};

class MakerGraphTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    IGraphBuilder* NewGraph(); // without a clock: runs as fast as the filters go
    IBaseFilter* Create(const CLSID& clsid);
    // Connects a's output `outIndex` to b's first input directly.
    HRESULT Link(IGraphBuilder* graph, IBaseFilter* a, IBaseFilter* b, int outIndex = 0);
    // Runs the graph to its end and stops it; the completion code (0 on a time-out).
    long RunToEnd(IGraphBuilder* graph);
    // Source -> filters in order -> a new elementary-stream writer to `output`, run to its end;
    // releases the source and the filters. The completion code.
    long RunChain(RawSource* source, const std::vector<std::pair<IBaseFilter*, const char16_t*>>& filters,
                  const std::string& output);
    // A scratch path (the folder's name holds a space and a dot).
    std::string Scratch(const std::string& name);

    long m_live = 0;
    std::string m_dir;
};

IPin* PinOf(IBaseFilter* filter, PIN_DIRECTION dir, int n = 0);

} // namespace makertest
