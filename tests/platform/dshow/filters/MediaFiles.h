// Media files made at test time by FFmpeg's command-line tools (a few seconds each), what
// ffprobe says of them, and a graph fixture with the media filters registered.
#pragma once

#include "../FakeFilters.h"

#include "platform/com/Unknown.h"

#include <string>
#include <vector>

namespace media {

// Runs a program with its arguments (no shell); its standard output, or nullopt-like empty with
// ok false when it fails.
struct RunResult {
    bool ok;
    std::string out;
};
RunResult Run(const std::vector<std::string>& argv);

struct Format {
    const char* name;                 // also the file's name
    const char* extension;            // with the dot
    std::vector<std::string> options; // FFmpeg's output options
    bool video, audio;
};
const std::vector<Format>& Formats();
const Format& FormatNamed(const std::string& name);
// Makes the file once per process, in a folder whose name has a space and dots.
std::string MakeFile(const Format& format);
std::string ScratchFolder();

// ffprobe's decoded frame count of the first stream of a kind ("v" or "a").
long ProbeFrameCount(const std::string& file, const char* kind);
double ProbeDuration(const std::string& file);
// One frame FFmpeg decodes at `seconds`, as packed BGR24 rows from the top.
std::vector<unsigned char> DecodeFrameAt(const std::string& file, double seconds);
// The peak signal-to-noise ratio of two pictures of the same size, in dB (100 when equal).
double Psnr(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b);

// Creates a filter by class and adds it to the graph under the name.
tlx::dshow::ComPtr<IBaseFilter> AddFilter(IGraphBuilder* graph, const CLSID& clsid, const char16_t* name);
// Connects up's output `out` to down's input `in`, intelligently or directly.
HRESULT Link(IGraphBuilder* graph, IBaseFilter* up, int out, IBaseFilter* down, int in, bool direct = false);
// Runs the graph without a clock until it completes (or 60 s pass), stops it and gives the event.
long RunToEnd(IGraphBuilder* graph);

// A Sample Grabber's callback that lives on the test's stack: it answers for itself and counts no
// references; what it does with the samples or buffers is the test's.
class GrabberCallback : public ISampleGrabberCB {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IUnknown || riid == IID_ISampleGrabberCB)
            return tlx::com::GiveInterface(static_cast<ISampleGrabberCB*>(this), ppv);
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT SampleCB(double, IMediaSample*) override { return S_OK; }
    HRESULT BufferCB(double, BYTE*, long) override { return S_OK; }
};

class MediaGraphTest : public fake::GraphTest {
protected:
    void SetUp() override;
    void SetMerit(const CLSID& clsid, DWORD merit);
};

std::u16string Ole(const std::string& s);

} // namespace media
