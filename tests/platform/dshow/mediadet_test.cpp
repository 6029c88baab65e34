// The media detector on files FFmpeg makes at test time, agreeing with ffprobe on the streams,
// their types, picture sizes, frame rates, audio formats and lengths; damaged and missing files.
#include "FakeFilters.h"

#include "platform/com/Bstr.h"
#include "platform/com/ComApi.h"
#include "platform/dshow/MediaDet.h"
#include "platform/dshow/MediaType.h"
#include "tests/support/TestPaths.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

// Passed on unchanged, so the tools run with the test's own environment.
extern char** environ;

namespace fake {
namespace {

// Runs a tool from its argument vector; its standard output, or "" with a failure recorded.
std::string RunTool(const std::vector<std::string>& args) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return "";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    // An empty standard input keeps a tool from waiting for the terminal or eating the test's
    // input. Standard error is left alone, so its messages appear in the test's output.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // Holds pointers into the strings of args, which outlive the spawn; the list must end with a
    // null pointer.
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    // Searches PATH for the tool. A non-zero result means that no process exists, so the reading
    // and waiting below are skipped.
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copy of the write end must go before reading starts, or the read loop would not
    // see the end of the output and would hang.
    close(pipeFds[1]);
    std::string out;
    char buffer[4096];
    ssize_t n;
    // Everything is read before waiting for the process. A raw 352x288 frame is 304128 bytes, and
    // a tool blocked on a full pipe would not exit.
    while (rc == 0 && (n = read(pipeFds[0], buffer, sizeof(buffer))) > 0)
        out.append(buffer, static_cast<size_t>(n));
    close(pipeFds[0]);
    int status = 1;
    if (rc == 0)
        waitpid(pid, &status, 0);
    // The raw wait status is zero only for a normal exit with code 0, so this also catches a tool
    // killed by a signal.
    if (rc != 0 || status != 0)
        ADD_FAILURE() << args[0] << " failed";
    return out;
}

// One line per audio or video stream as ffprobe reports it, as key=value pairs.
std::vector<std::map<std::string, std::string>> Probe(const std::string& path) {
    // The compact format gives one line per section with fields split by '|', such as
    // codec_type=video|width=352. The container's own line comes with them and carries only its
    // duration.
    std::istringstream lines(RunTool({"ffprobe", "-v", "error", "-show_entries",
                                      "stream=codec_type,width,height,avg_frame_rate,r_frame_rate,sample_rate,channels,"
                                      "duration:format=duration",
                                      "-of", "compact=p=0", path}));
    std::vector<std::map<std::string, std::string>> streams;
    std::string formatDuration;
    std::string line;
    while (std::getline(lines, line)) {
        std::map<std::string, std::string> fields;
        std::istringstream parts(line);
        std::string part;
        while (std::getline(parts, part, '|')) {
            size_t eq = part.find('=');
            if (eq != std::string::npos)
                fields[part.substr(0, eq)] = part.substr(eq + 1);
        }
        // Stream lines carry codec_type, so a line without one is the container's.
        if (!fields.count("codec_type"))
            formatDuration = fields["duration"];
        else if (fields["codec_type"] == "video" || fields["codec_type"] == "audio")
            streams.push_back(fields);
    }
    // Done after the loop, because the container's duration may be read after the streams that
    // need it.
    for (auto& s : streams)
        if (s["duration"].empty() || s["duration"] == "N/A")
            s["duration"] = formatDuration;
    return streams;
}

// Turns ffprobe's fractions into a number: "30000/1001" gives about 29.97, a plain "25" gives 25,
// and a zero denominator such as "0/0" gives 0 instead of dividing.
double Rate(const std::string& fraction) {
    size_t slash = fraction.find('/');
    double num = std::stod(fraction.substr(0, slash));
    double den = slash == std::string::npos ? 1 : std::stod(fraction.substr(slash + 1));
    return den ? num / den : 0;
}

// Hands back put_Filename's result unchecked, because some callers expect a failure. The name has
// to be a real BSTR, and it is freed here whatever the result.
HRESULT Open(IMediaDet* det, const std::string& path) {
    std::u16string wide = tlx::com::ToOle(path);
    BSTR name = SysAllocString(wide.c_str());
    HRESULT hr = det->put_Filename(name);
    SysFreeString(name);
    return hr;
}

class MediaDetector : public GraphTest {
protected:
    // Encodes one second of a 25 fps test picture and a 48 kHz tone. FFmpeg applies options to the
    // file that follows them, so the encode options go after both inputs and the path comes last.
    std::string Make(const std::string& name, const std::vector<std::string>& encode) {
        // The directory name holds a space and a dot, so each file opened also exercises such a
        // path.
        std::string dir = std::string(TLX_TEST_BINARY_DIR) + "/media det.files";
        std::filesystem::create_directories(dir);
        std::string path = dir + "/" + name;
        std::vector<std::string> args = {"ffmpeg",
                                         "-nostdin",
                                         "-v",
                                         "error",
                                         "-y",
                                         "-f",
                                         "lavfi",
                                         "-i",
                                         "testsrc=size=352x288:rate=25",
                                         "-f",
                                         "lavfi",
                                         "-i",
                                         "sine=frequency=440:sample_rate=48000",
                                         "-t",
                                         "1"};
        args.insert(args.end(), encode.begin(), encode.end());
        args.push_back(path);
        RunTool(args);
        return path;
    }
};

// An elementary video stream states no length (ffprobe shows none): its pictures give it.
TEST_F(MediaDetector, AnElementaryVideoStreamLastsAsLongAsItsPictures) {
    const std::string path = Make("pictures.m2v", {"-an", "-c:v", "mpeg2video", "-f", "mpeg2video"}); // 25 of them
    IMediaDet* det = nullptr;
    ASSERT_EQ(
        CoCreateInstance(CLSID_MediaDet, nullptr, CLSCTX_INPROC_SERVER, IID_IMediaDet, reinterpret_cast<void**>(&det)),
        S_OK);
    ASSERT_EQ(Open(det, path), S_OK);
    double length = 0;
    EXPECT_EQ(det->get_StreamLength(&length), S_OK);
    // 25 pictures at 25 per second make 1.0 s, within a small part of one picture's 0.04 s.
    EXPECT_NEAR(length, 1.0, 0.001);
    det->Release();
}

TEST_F(MediaDetector, AgreesWithFFprobe) {
    // The extension and the options together choose the container; an empty probe stops the test
    // before the detector is asked.
    struct Case {
        const char* name;
        std::vector<std::string> encode;
    } cases[] = {
        {"vcd.mpg", {"-c:v", "mpeg1video", "-b:v", "1150k", "-c:a", "mp2", "-ar", "44100", "-f", "mpeg"}},
        {"dvd.vob", {"-s", "720x576", "-aspect", "16:9", "-c:v", "mpeg2video", "-c:a", "ac3", "-f", "vob"}},
        {"dv.avi", {"-s", "720x576", "-pix_fmt", "yuv420p", "-c:v", "dvvideo", "-c:a", "pcm_s16le", "-ac", "2"}},
        {"clip.mp4", {"-c:v", "mpeg4", "-c:a", "aac", "-r", "30"}},
        {"movie.wmv", {"-c:v", "wmv2", "-c:a", "wmav2"}},
        {"tone.wav", {"-vn", "-c:a", "pcm_s16le", "-ac", "1"}},
    };
    // One detector opens the files one after another, so every put_Filename must fully replace the
    // streams of the file before.
    IMediaDet* det = nullptr;
    ASSERT_EQ(
        CoCreateInstance(CLSID_MediaDet, nullptr, CLSCTX_INPROC_SERVER, IID_IMediaDet, reinterpret_cast<void**>(&det)),
        S_OK);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = Make(c.name, c.encode);
        auto probe = Probe(path);
        ASSERT_FALSE(probe.empty());
        ASSERT_EQ(Open(det, path), S_OK);
        long count = 0;
        ASSERT_EQ(det->get_OutputStreams(&count), S_OK);
        ASSERT_EQ(count, static_cast<long>(probe.size()));
        for (long i = 0; i < count; ++i) {
            // The same index is used on both sides, so the detector must list streams in ffprobe's
            // order as well as in equal number.
            auto& p = probe[static_cast<size_t>(i)];
            ASSERT_EQ(det->put_CurrentStream(i), S_OK);
            GUID major{};
            det->get_StreamType(&major);
            AM_MEDIA_TYPE mt{};
            ASSERT_EQ(det->get_StreamMediaType(&mt), S_OK);
            double length = 0;
            det->get_StreamLength(&length);
            EXPECT_NEAR(length, std::stod(p["duration"]), 0.05);
            double rate = 0;
            if (p["codec_type"] == "video") {
                EXPECT_EQ(major, MEDIATYPE_Video);
                SIZE size{};
                // Where the BITMAPINFOHEADER starts: 48 bytes into a VIDEOINFOHEADER, or 72 into
                // the VIDEOINFOHEADER2 that opens an MPEG-2 format block.
                size_t header = mt.formattype == FORMAT_MPEG2_VIDEO ? 72 : 48;
                // The block must hold the header too, at least 88 or 112 bytes, before the cast
                // below reads from it.
                ASSERT_GE(mt.cbFormat, header + sizeof(BITMAPINFOHEADER));
                auto* bih = reinterpret_cast<BITMAPINFOHEADER*>(mt.pbFormat + header);
                size = SIZE{bih->biWidth, bih->biHeight};
                EXPECT_EQ(size.cx, std::stoi(p["width"]));
                EXPECT_EQ(size.cy, std::stoi(p["height"]));
                ASSERT_EQ(det->get_FrameRate(&rate), S_OK);
                // ffprobe writes "0/0" when it has no average rate; the stream's base rate stands
                // in then.
                std::string expected = p["avg_frame_rate"] != "0/0" ? p["avg_frame_rate"] : p["r_frame_rate"];
                EXPECT_NEAR(rate, Rate(expected), 1e-6);
                if (std::string(c.name) == "dvd.vob") {
                    auto* v2 = reinterpret_cast<VIDEOINFOHEADER2*>(mt.pbFormat);
                    // The ratio comes from the -aspect option, not from the picture size: 720x576
                    // by itself would be 5:4.
                    EXPECT_EQ(v2->dwPictAspectRatioX, 16u);
                    EXPECT_EQ(v2->dwPictAspectRatioY, 9u);
                }
            } else {
                EXPECT_EQ(major, MEDIATYPE_Audio);
                ASSERT_EQ(mt.formattype, FORMAT_WaveFormatEx);
                auto* wfx = reinterpret_cast<WAVEFORMATEX*>(mt.pbFormat);
                EXPECT_EQ(wfx->nSamplesPerSec, static_cast<DWORD>(std::stoi(p["sample_rate"])));
                EXPECT_EQ(wfx->nChannels, std::stoi(p["channels"]));
                // A sound stream has no frame rate, and the call must say so instead of returning
                // a number.
                EXPECT_EQ(det->get_FrameRate(&rate), VFW_E_INVALIDMEDIATYPE);
            }
            // Frees the format block, so it comes after the last use of the header pointers into
            // it.
            FreeMediaType(mt);
        }
        // Valid indexes run from 0 to count - 1, so the count itself is the first one refused.
        EXPECT_EQ(det->put_CurrentStream(count), E_INVALIDARG);
    }

    // Bytes that are no media file, and a file that is not there.
    std::string damaged = std::string(TLX_TEST_BINARY_DIR) + "/media det.files/damaged.mpg";
    {
        // The inner scope closes the file, so that all the bytes are on disk before the detector
        // opens it.
        std::ofstream out(damaged, std::ios::binary);
        // A fixed seed gives the same noise on every run.
        std::mt19937 noise(7);
        for (int i = 0; i < 8192; ++i)
            out.put(static_cast<char>(noise() & 0xFF));
    }
    EXPECT_LT(Open(det, damaged), 0);
    // Starts at -1 so that the 0 must come from the call: a failed open also drops the streams of
    // tone.wav, the last file that opened.
    long count = -1;
    det->get_OutputStreams(&count);
    EXPECT_EQ(count, 0);
    long size = 0;
    EXPECT_EQ(det->GetBitmapBits(0, &size, nullptr, 16, 16), VFW_E_INVALIDMEDIATYPE); // nothing to grab from
    EXPECT_LT(Open(det, damaged + ".missing"), 0);
    det->Release();
}

// PSNR in dB of two pictures of the same size.
double Psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        // Converted before subtracting so that the difference keeps its sign and fraction-free
        // value in floating point. The second picture must be at least as long as the first, whose
        // size drives the loop.
        double d = double(a[i]) - double(b[i]);
        sum += d * d;
    }
    double mse = sum / double(a.size());
    // Equal pictures would divide by zero, so they get a fixed 99. A difference of 1 in every byte
    // gives a mean square of 1, about 48.1 dB.
    return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

TEST_F(MediaDetector, PicturesMatchFFmpegsFrames) {
    // A row is 1056 bytes, already a multiple of four, so the bitmap rows need no padding and the
    // stride is simply W * 3.
    const int W = 352, H = 288, stride = W * 3;
    for (const char* name : {"grab.mpg", "grab.avi"}) {
        SCOPED_TRACE(name);
        std::string dir = std::string(TLX_TEST_BINARY_DIR) + "/media det.files";
        std::filesystem::create_directories(dir);
        std::string path = dir + "/" + name;
        // Key pictures are at most 12 apart, so the one at 1.0 s, number 25 counting from 0, need
        // not be one: the detector may have to decode forward to reach it.
        RunTool({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=352x288:rate=25", "-t",
                 "2", "-g", "12", "-q:v", "2", "-c:v", std::string(name) == "grab.mpg" ? "mpeg2video" : "mpeg4", path});
        tlx::com::ComPtr<IMediaDet> det;
        ASSERT_EQ(CoCreateInstance(CLSID_MediaDet, nullptr, CLSCTX_INPROC_SERVER, IID_IMediaDet,
                                   reinterpret_cast<void**>(&det)),
                  S_OK);
        ASSERT_EQ(Open(det.Get(), path), S_OK);
        long size = 0;
        // A null buffer asks only for the size needed: 40 bytes of header and 1056 * 288 of
        // pixels, 304168 in all.
        ASSERT_EQ(det->GetBitmapBits(0, &size, nullptr, W, H), S_OK);
        ASSERT_EQ(size, 40 + stride * H);
        // The start, the middle, and a time past the end (the last frame, at 1.96 s).
        for (auto [time, reference] : {std::pair{0.0, 0.0}, {1.0, 1.0}, {2.0, 1.96}, {5.0, 1.96}}) {
            SCOPED_TRACE(time);
            std::vector<char> buffer(static_cast<size_t>(size));
            ASSERT_EQ(det->GetBitmapBits(time, &size, buffer.data(), W, H), S_OK);
            EXPECT_EQ(reinterpret_cast<BITMAPINFOHEADER*>(buffer.data())->biBitCount, 24);
            std::vector<uint8_t> ours(static_cast<size_t>(stride * H));
            // The bitmap's first stored row is the bottom one, so row 0 here is copied from stored
            // row 287.
            for (int row = 0; row < H; ++row) // bottom-up to top-down
                std::memcpy(ours.data() + row * stride, buffer.data() + 40 + (H - 1 - row) * stride, stride);
            std::string raw = RunTool({"ffmpeg", "-nostdin", "-v", "error", "-ss", std::to_string(reference), "-i",
                                       path, "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "bgr24", "-"});
            // Checked before the comparison, because Psnr indexes both pictures by the size of the
            // first.
            ASSERT_EQ(raw.size(), ours.size());
            std::vector<uint8_t> theirs(raw.begin(), raw.end());
            // Above 40 dB means a mean squared difference below about 6.5, which leaves room for
            // small differences between decoders.
            EXPECT_GT(Psnr(ours, theirs), 40.0);
            // A frame half a second away is told apart.
            std::string other = RunTool({"ffmpeg", "-nostdin", "-v", "error", "-ss",
                                         std::to_string(reference > 1 ? reference - 0.5 : reference + 0.5), "-i", path,
                                         "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "bgr24", "-"});
            // Below 30 dB means a mean squared difference above 65. Without this, a picture that
            // hardly changed over time would let a wrong frame pass the check above.
            EXPECT_LT(Psnr(ours, std::vector<uint8_t>(other.begin(), other.end())), 30.0);
        }
        // The same picture as a BMP file that FFmpeg reads back at its size.
        std::string bmp = dir + "/" + name + ".frame.bmp";
        std::u16string wide = tlx::com::ToOle(bmp);
        BSTR file = SysAllocString(wide.c_str());
        EXPECT_EQ(det->EnterBitmapGrabMode(0), S_OK);
        EXPECT_EQ(det->WriteBitmapBits(1.0, W, H, file), S_OK);
        SysFreeString(file);
        // A BMP file puts a 14-byte file header before the same header and pixels: 14 + 304168 =
        // 304182 bytes.
        EXPECT_EQ(std::filesystem::file_size(bmp), static_cast<uintmax_t>(14 + size));
        EXPECT_EQ(RunTool({"ffprobe", "-v", "error", "-show_entries", "stream=width,height", "-of", "csv=p=0", bmp}),
                  "352,288\n");
    }
}

} // namespace
} // namespace fake
