#include "platform/dshow/FfmpegOnDemand.h"

extern "C" {
#include <libavcodec/version_major.h>
#include <libavformat/version_major.h>
#include <libavutil/macros.h>
#include <libavutil/version.h>
#include <libswresample/version_major.h>
#include <libswscale/version_major.h>
}

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace tlx::dshow {

bool LoadLibraries(std::span<const char* const> names, void** handles, std::string* error) {
    for (size_t i = 0; i < names.size(); ++i) {
        if (!(handles[i] = dlopen(names[i], RTLD_LAZY | RTLD_GLOBAL))) {
            const char* why = dlerror();
            *error = why ? why : names[i];
            return false;
        }
    }
    return true;
}

namespace {

// The libraries by the names the program was built against, the ones others need first.
constexpr const char* kLibraries[] = {
    "libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR),
    "libswresample.so." AV_STRINGIFY(LIBSWRESAMPLE_VERSION_MAJOR),
    "libswscale.so." AV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR),
    "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR),
    "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR),
};

struct Loaded {
    void* handles[std::size(kLibraries)] = {};
};

// A missing library is a broken installation: say which one, and end as the dynamic loader would
// have at the start.
[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "talvix: cannot load FFmpeg: %s\n", what);
    std::fflush(stderr);
    std::_Exit(127);
}

// The libraries, loaded once; `error` holds the loader's words where one could not be loaded.
struct LoadResult {
    Loaded libraries;
    std::string error;
};
const LoadResult& Load() {
    static const LoadResult result = [] {
        LoadResult r;
        if (!LoadLibraries(kLibraries, r.libraries.handles, &r.error))
            r.libraries = {};
        return r;
    }();
    return result;
}

const Loaded& Libraries() {
    const LoadResult& r = Load();
    if (!r.error.empty())
        Fail(r.error.c_str());
    return r.libraries;
}

std::mutex g_actionsLock;
std::vector<void (*)()> g_actions;
// Where FFmpeg is linked as usual it is in from the start.
#ifdef TLX_FFMPEG_ON_DEMAND
std::atomic<bool> g_loaded{false};
#else
std::atomic<bool> g_loaded{true};
#endif

// Runs the actions waiting for the load; an action may itself call FFmpeg (the libraries are in).
void RunActions() {
    for (;;) {
        void (*action)() = nullptr;
        {
            std::lock_guard lock(g_actionsLock);
            if (g_actions.empty())
                return;
            action = g_actions.front();
            g_actions.erase(g_actions.begin());
        }
        action();
    }
}

} // namespace

void WhenFfmpegLoads(void (*action)()) {
    {
        std::lock_guard lock(g_actionsLock);
        g_actions.push_back(action);
    }
    if (g_loaded.load())
        RunActions();
}

bool FfmpegLoaded() {
    return g_loaded.load();
}

bool LoadFfmpeg(std::string* error) {
#ifdef TLX_FFMPEG_ON_DEMAND
    const LoadResult& r = Load();
    if (!r.error.empty()) {
        *error = r.error;
        return false;
    }
    if (!g_loaded.exchange(true))
        RunActions();
#else
    (void)error;
#endif
    return true;
}

} // namespace tlx::dshow

// Called by an entry's first call (FfmpegOnDemand.S) with the entry's slot and FFmpeg's name for the
// function: loads the libraries, fills the slot with the function's address and returns it.
extern "C" void* TlxFfmpegResolve(void** slot, const char* name) {
    using namespace tlx::dshow;
    const Loaded& libraries = Libraries();
    if (!g_loaded.exchange(true))
        RunActions();
    void* function = nullptr;
    for (void* handle : libraries.handles)
        if ((function = dlsym(handle, name)))
            break;
    if (!function)
        Fail(name);
    __atomic_store_n(slot, function, __ATOMIC_RELEASE);
    return function;
}
