/*
 * Makes short media files with the ffmpeg program, measures them with ffprobe, and builds and runs
 * filter graphs. The external programs are started through Run, whose captured output the probe
 * and decode functions turn into numbers or bytes. MakeFile takes a row of the format table,
 * writes into the scratch folder and remembers the path, so tests in one process share the files.
 * The fixture registers the media filters and sets three renderers' merits before a test builds
 * its graph; AddFilter, Link and RunToEnd then fill, connect and play it.
 */
#include "MediaFiles.h"
#include "tests/support/TestPaths.h"

#include "platform/com/ComApi.h"
#include "platform/dshow/FilterData.h"
#include "platform/dshow/filters/FilterUuids.h"
#include "platform/dshow/filters/MediaFilters.h"

#include <cmath>
#include <filesystem>
#include <map>
#include <sys/wait.h>
#include <unistd.h>

namespace media {

RunResult Run(const std::vector<std::string>& argv) {
    int fds[2];
    if (pipe(fds) != 0)
        return {false, {}};
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        close(fds[1]);
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        // Reached only when execvp fails. _exit skips the static destructors, which in this forked
        // copy could otherwise delete the parent's scratch folder; 127 makes the parent report ok
        // as false.
        _exit(127);
    }
    // While the parent held its own write end open, the read loop would never see the end of the
    // output.
    close(fds[1]);
    std::string out;
    char buf[65536];
    // The output is drained before waitpid, since a child blocked on a full pipe would never exit.
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
        out.append(buf, size_t(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return {WIFEXITED(status) && WEXITSTATUS(status) == 0, out};
}

const std::vector<Format>& Formats() {
    // MakeFile puts these options after the two generated inputs, where 0 is the picture and 1 the
    // tone. The "dvd" row maps the tone twice to get two audio tracks, AC-3 and PCM. Rows without
    // -f leave the container to the file extension.
    static const std::vector<Format> formats = {
        {"mpeg1", ".mpg", {"-c:v", "mpeg1video", "-c:a", "mp2", "-f", "mpeg"}, true, true},
        {"mpeg2", ".mpg", {"-c:v", "mpeg2video", "-c:a", "mp2", "-f", "vob"}, true, true},
        {"dvd",
         ".vob",
         {"-map", "0:v", "-map", "1:a", "-map", "1:a", "-c:v", "mpeg2video", "-c:a:0", "ac3", "-c:a:1", "pcm_dvd", "-f",
          "vob"},
         true,
         true},
        {"dts", ".vob", {"-c:v", "mpeg2video", "-c:a", "dca", "-strict", "-2", "-f", "vob"}, true, true},
        {"mjpeg", ".avi", {"-c:v", "mjpeg", "-pix_fmt", "yuvj420p", "-c:a", "pcm_s16le"}, true, true},
        {"dv", ".avi", {"-c:v", "dvvideo", "-s", "720x576", "-pix_fmt", "yuv420p", "-c:a", "pcm_s16le"}, true, true},
        {"tone", ".wav", {"-vn", "-c:a", "pcm_s16le"}, false, true},
        {"windows media", ".wmv", {"-c:v", "wmv2", "-c:a", "wmav2", "-f", "asf"}, true, true},
        {"mpeg4", ".mp4", {"-c:v", "mpeg4", "-c:a", "aac"}, true, true},
        {"real", ".rm", {"-c:v", "rv10", "-c:a", "ac3", "-f", "rm"}, true, true},
        {"dolby", ".ac3", {"-vn", "-c:a", "ac3"}, false, true},
        {"raw dv",
         ".dv",
         {"-s", "720x576", "-pix_fmt", "yuv420p", "-c:v", "dvvideo", "-c:a", "pcm_s16le", "-f", "dv"},
         true,
         true},
    };
    return formats;
}

const Format& FormatNamed(const std::string& name) {
    for (const Format& f : Formats())
        if (name == f.name)
            return f;
    throw std::runtime_error("no such format " + name);
}

std::string ScratchFolder() {
    // The static instance creates the folder on first use and removes it with its contents at
    // normal process exit. The process id keeps test processes running side by side apart.
    struct Folder {
        std::string path = std::string(TLX_TEST_BINARY_DIR) + "/media files.v1." + std::to_string(getpid());
        Folder() { std::filesystem::create_directories(path); }
        ~Folder() { std::filesystem::remove_all(path); }
    };
    static const Folder folder;
    return folder.path;
}

std::string MakeFile(const Format& format) {
    static std::map<std::string, std::string> made;
    if (auto it = made.find(format.name); it != made.end())
        return it->second;
    std::string path = ScratchFolder() + "/" + format.name + format.extension;
    // Both generated inputs are endless, so -t 2 sets the length: 50 pictures at 25 per second.
    // The tone is mono until -ac 2 makes it stereo. The format's options and then the path must
    // come last, because ffmpeg applies options to the file that follows them.
    std::vector<std::string> argv = {"ffmpeg",
                                     "-nostdin",
                                     "-v",
                                     "error",
                                     "-y",
                                     "-f",
                                     "lavfi",
                                     "-i",
                                     "testsrc=size=320x240:rate=25",
                                     "-f",
                                     "lavfi",
                                     "-i",
                                     "sine=frequency=440:sample_rate=48000",
                                     "-t",
                                     "2",
                                     "-ac",
                                     "2"};
    argv.insert(argv.end(), format.options.begin(), format.options.end());
    argv.push_back(path);
    EXPECT_TRUE(Run(argv).ok) << "could not make " << path;
    made[format.name] = path;
    return path;
}

long ProbeFrameCount(const std::string& file, const char* kind) {
    // Has ffprobe decode the whole stream to count its frames, rather than rely on a count in the
    // file's header. The csv form without a prefix leaves a bare number for std::stol.
    RunResult r = Run({"ffprobe", "-v", "error", "-count_frames", "-select_streams", std::string(kind) + ":0",
                       "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0", file});
    return r.ok ? std::stol(r.out) : -1;
}

double ProbeDuration(const std::string& file) {
    RunResult r = Run({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", file});
    return r.ok ? std::stod(r.out) : -1;
}

std::vector<unsigned char> DecodeFrameAt(const std::string& file, double seconds) {
    // With -ss before -i, ffmpeg seeks in the input instead of decoding everything up to that
    // time. A 320x240 picture gives 320 * 240 * 3 = 230400 bytes.
    RunResult r = Run({"ffmpeg", "-nostdin", "-v", "error", "-ss", std::to_string(seconds), "-i", file, "-frames:v",
                       "1", "-f", "rawvideo", "-pix_fmt", "bgr24", "-"});
    return std::vector<unsigned char>(r.out.begin(), r.out.end());
}

// Takes the mean squared difference over all bytes against the peak of 255: if every byte is off
// by 5, the mean is 25 and the result about 34.2 dB. Equal pictures would divide by zero, hence
// the fixed 100. The first picture must not be empty, nor the second shorter.
double Psnr(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i)
        sum += double(int(a[i]) - int(b[i])) * double(int(a[i]) - int(b[i]));
    double mse = sum / double(a.size());
    return mse == 0 ? 100 : 10 * std::log10(255.0 * 255.0 / mse);
}

void MediaGraphTest::SetUp() {
    GraphTest::SetUp();
    ASSERT_EQ(tlx::dshow::RegisterMediaFilters(), S_OK);
    // The graphs here end in Null Renderers unless a test says otherwise: the merits are changed
    // as a user may change them.
    SetMerit(CLSID_NullRenderer, MERIT_DO_NOT_USE + 1); // below every other candidate
    // Intelligent connection considers only filters above MERIT_DO_NOT_USE, so these two are left
    // out until a test raises them.
    SetMerit(CLSID_DSoundRender, MERIT_DO_NOT_USE);
    SetMerit(CLSID_VideoRenderer, MERIT_DO_NOT_USE);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
}

// Rewrites the stored registration with only the merit changed; a class that is not in the
// category is passed over silently.
void MediaGraphTest::SetMerit(const CLSID& clsid, DWORD merit) {
    for (auto& f : tlx::dshow::ReadCategory(CLSID_LegacyAmFilterCategory))
        if (f.clsid == clsid) {
            f.merit = merit;
            ASSERT_EQ(tlx::dshow::WriteRegistration(CLSID_LegacyAmFilterCategory, f), S_OK);
        }
}

tlx::dshow::ComPtr<IBaseFilter> AddFilter(IGraphBuilder* graph, const CLSID& clsid, const char16_t* name) {
    IBaseFilter* f = nullptr;
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, reinterpret_cast<void**>(&f)),
              S_OK);
    EXPECT_EQ(graph->AddFilter(f, reinterpret_cast<LPCWSTR>(name)), S_OK);
    return tlx::dshow::ComPtr<IBaseFilter>::Adopt(f);
}

HRESULT Link(IGraphBuilder* graph, IBaseFilter* up, int out, IBaseFilter* down, int in, bool direct) {
    IPin* o = fake::PinOf(up, PINDIR_OUTPUT, out);
    IPin* i = fake::PinOf(down, PINDIR_INPUT, in);
    // A missing pin gives E_FAIL without trying to connect. Connect may put other filters in
    // between, while ConnectDirect joins exactly these two pins or fails.
    HRESULT hr = !o || !i ? E_FAIL : direct ? graph->ConnectDirect(o, i, nullptr) : graph->Connect(o, i);
    if (o)
        o->Release();
    if (i)
        i->Release();
    return hr;
}

long RunToEnd(IGraphBuilder* graph) {
    using tlx::dshow::ComPtr;
    ComPtr<IGraphBuilder>(graph).As<IMediaFilter>(IID_IMediaFilter)->SetSyncSource(nullptr);
    auto control = ComPtr<IGraphBuilder>(graph).As<IMediaControl>(IID_IMediaControl);
    // Stays 0 if the graph cannot run, which no caller can mistake for EC_COMPLETE.
    long code = 0;
    if (SUCCEEDED(control->Run()))
        ComPtr<IGraphBuilder>(graph).As<IMediaEventEx>(IID_IMediaEventEx)->WaitForCompletion(60000, &code);
    control->Stop();
    return code;
}

std::u16string Ole(const std::string& s) {
    return tlx::com::ToOle(s);
}

} // namespace media
