// Fontconfig's set-up (its configuration files and font caches, tens of milliseconds) on a thread.
#include "platform/gdi/FontSetUp.h"

#include <fontconfig/fontconfig.h>

#include <future>
#include <mutex>

namespace tlx::gdi {

namespace {

struct Preparation {
    std::mutex lock;
    bool started = false;
    std::future<void> done; // waited for by its destructor when nobody looked up a face
};

Preparation& ThePreparation() {
    static Preparation p;
    return p;
}

} // namespace

void PrepareFontsMeanwhile() {
    Preparation& p = ThePreparation();
    std::lock_guard<std::mutex> g(p.lock);
    if (p.started)
        return;
    p.started = true;
    p.done = std::async(std::launch::async, [] { FcInit(); });
}

void WaitForPreparedFonts() {
    Preparation& p = ThePreparation();
    std::lock_guard<std::mutex> g(p.lock);
    if (p.done.valid())
        p.done.get();
}

} // namespace tlx::gdi
