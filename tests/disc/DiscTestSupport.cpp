#include "DiscTestSupport.h"
#include "tests/support/PrivateSettings.h"

#include "mpeg/MplexDriver.h"
#include "platform/win32/DrivePaths.h"
#include "platform/win32/Modules.h"
#include "platform/win32/Registry.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <unistd.h>

namespace disctest {

namespace {
fs::path processFolder() {
    // Kept alive until the exit handler that removes it has run.
    static const fs::path* folder = [] {
        auto* p = new fs::path(fs::temp_directory_path() / ("tlx disc.test_" + std::to_string(getpid())));
        fs::create_directories(*p);
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(*folder, ignored);
        });
        return p;
    }();
    return *folder;
}
} // namespace

Scratch::Scratch() {
    // The still encoder is unloaded after each still; one reference held here keeps its code and
    // thread-local storage mapped, so the leak check at exit does not walk a freed library's storage.
    static HMODULE encoder = LoadLibrary("z2o_vur.dll");
    (void)encoder;
    static int serial = 0;
    m_path = processFolder() / ("case " + std::to_string(++serial));
    fs::create_directories(m_path / "registry");
    setenv("TALVIX_REGISTRY_DIR", (m_path / "registry").c_str(), 1);
    tlx::win32::ForgetRegistry();
}

Scratch::~Scratch() {
    testsupport::UsePrivateSettings();
    tlx::win32::ForgetRegistry();
    std::error_code ignored;
    fs::remove_all(m_path, ignored);
}

std::vector<std::string> entries(xLogger& log) {
    std::vector<std::string> out;
    for (int i = 0; i < log.GetCount(); ++i) {
        const tlxLogEntry& e = log.GetAt(i);
        out.push_back(std::string(1, "IWE"[e.level]) + ":" + (LPCSTR)e.text);
    }
    return out;
}

int count(xLogger& log, char level, const std::string& part) {
    int n = 0;
    for (const std::string& e : entries(log))
        if (e[0] == level && e.find(part) != std::string::npos)
            ++n;
    return n;
}

std::string capture(const std::string& command, int* status) {
    std::string out;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return "popen failed";
    std::array<char, 4096> chunk;
    size_t n;
    while ((n = fread(chunk.data(), 1, chunk.size(), pipe)) > 0)
        out.append(chunk.data(), n);
    const int rc = pclose(pipe);
    if (status)
        *status = rc;
    return out;
}

bool run(const std::string& command) {
    int status = 0;
    const std::string out = capture(command, &status);
    if (status != 0)
        ADD_FAILURE() << command << "\n" << out;
    return status == 0;
}

std::string quote(const fs::path& path) {
    std::string q = "'";
    for (char c : path.string())
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

std::string win(const fs::path& path) {
    return WindowsPathFromLinux(path.string());
}

std::string programStream(const std::string& pattern, double seconds) {
    static std::map<std::string, std::string> made;
    const std::string key = pattern + std::to_string(seconds);
    if (auto f = made.find(key); f != made.end())
        return f->second;
    const fs::path file = processFolder() / (pattern + "-" + std::to_string(int(seconds * 1000)) + ".mpg");
    run("ffmpeg -nostdin -v error -y -f lavfi -i " + pattern +
        "=size=720x576:rate=25 -f lavfi -i "
        "sine=frequency=440:sample_rate=48000 -t " +
        std::to_string(seconds) +
        " -c:v mpeg2video -b:v 4M -maxrate 8M -bufsize 1835k -g 12 -pix_fmt yuv420p -aspect 4:3 -c:a mp2 -b:a 192k "
        "-ac 2 -f vob " +
        quote(file));
    return made.emplace(key, file.string()).first->second;
}

bool grabWithFfmpeg(const char* windowsFile, int64_t position, xDib& picture) {
    const int w = 160, h = 128;
    const std::string command = "ffmpeg -nostdin -v error -ss " + std::to_string(double(position) / 1e7) + " -i " +
                                quote(linuxPath(windowsFile)) + " -frames:v 1 -vf scale=" + std::to_string(w) + ":" +
                                std::to_string(h) + ",vflip -pix_fmt bgr24 -f rawvideo -";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return false;
    std::vector<uint8_t> rows(size_t(w) * h * 3);
    const size_t got = fread(rows.data(), 1, rows.size(), pipe);
    pclose(pipe);
    // Rows of 160 x 3 bytes are already 4-byte aligned; vflip made them bottom-up.
    return got == rows.size() && picture.Create(w, h, 24, rows.data());
}

std::string linuxPath(const char* windowsPath) {
    std::string path;
    return LinuxPathFromWindows(windowsPath, path) ? path : std::string(windowsPath);
}

ArchiveFolders foldersIn(const fs::path& root) {
    ArchiveFolders f;
    f.itemDir = win(root / "items").c_str();
    f.tempDir = win(root / "temp").c_str();
    f.imageDir = win(root / "images").c_str();
    fs::create_directories(root / "temp");
    return f;
}

} // namespace disctest

// The libraries loaded by name bring the process past the thread-local-storage slots reserved at
// start; the leak checker then reads a moved slot vector at exit and stops with a fault of its own.
// Thread-local storage is left out of its roots (nothing of ours lives only there); what the system
// libraries keep only there is not counted as lost.
extern "C" const char* __lsan_default_options() {
    return "use_tls=0";
}
// The error text of a failed dlopen (libdvdread looks for libdvdcss) stays with the thread until its
// next dynamic-loader call, which may never come. FFmpeg, loaded on first use, stays loaded: the
// loader's lists of its libraries are kept where the leak check does not look.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libglib-2.0.so\nleak:libgobject-2.0.so\nleak:libfontconfig.so\nleak:libSDL2-2.0.so\nleak:libsrt-"
           "gnutls.so\n"
           "leak:_dlerror_run\nleak:add_to_global_resize\nleak:_dl_map_object_deps\n";
}
