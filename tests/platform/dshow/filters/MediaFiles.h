// Media files made at test time by FFmpeg's command-line tools (a few seconds each), what
// ffprobe says of them, and a graph fixture with the media filters registered.
#pragma once

#include "../FakeFilters.h"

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
    const char* name;      // also the file's name
    const char* extension; // with the dot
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

// Creates a filter by class and adds it to the graph under the name.
tlx::dshow::ComPtr<IBaseFilter> AddFilter(IGraphBuilder* graph, const CLSID& clsid, const char16_t* name);
// Connects up's output `out` to down's input `in`, intelligently or directly.
HRESULT Link(IGraphBuilder* graph, IBaseFilter* up, int out, IBaseFilter* down, int in, bool direct = false);
// Runs the graph without a clock until it completes (or 60 s pass), stops it and gives the event.
long RunToEnd(IGraphBuilder* graph);

class MediaGraphTest : public fake::GraphTest {
protected:
    void SetUp() override;
    void SetMerit(const CLSID& clsid, DWORD merit);
};

std::u16string Ole(const std::string& s);

} // namespace media
