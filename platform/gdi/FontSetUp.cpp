// Fontconfig's set-up (its configuration files and font caches, tens of milliseconds) on a thread.
#include "platform/gdi/FontSetUp.h"

#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <future>
#include <mutex>

namespace tlx::gdi {

namespace {

struct Preparation {
    std::mutex lock;
    bool started = false;
    std::future<void> done; // the set-up, waited for before the first use and at exit
};

Preparation& ThePreparation() {
    static Preparation p;
    return p;
}

// Fontconfig's configuration lives until exit and is released then, after its set-up has ended.
void ReleaseFontsAtExit() {
    static std::once_flag once;
    std::call_once(once, [] {
        ThePreparation(); // made before the handler is registered, so still there when it runs
        std::atexit([] {
            WaitForPreparedFonts();
            FcFini();
        });
    });
}

} // namespace

void PrepareFontsMeanwhile() {
    Preparation& p = ThePreparation();
    std::lock_guard<std::mutex> g(p.lock);
    if (p.started)
        return;
    p.started = true;
    ReleaseFontsAtExit();
    p.done = std::async(std::launch::async, [] { FcInit(); });
}

void WaitForPreparedFonts() {
    ReleaseFontsAtExit();
    Preparation& p = ThePreparation();
    std::lock_guard<std::mutex> g(p.lock);
    if (p.done.valid())
        p.done.get();
}

} // namespace tlx::gdi
