// The program's own folder for Xlib's compose cache.
#include "platform/display/ComposeCache.h"

#include "platform/gdi/FontSetUp.h"
#include "platform/win32/PrivateFolder.h"

#include <cctype>
#include <cstdlib>
#include <sys/stat.h>

namespace tlx::display {

std::string ComposeCacheFolder(const char* composeCache, const char* home, const char* cacheHome, bool homeCacheExists,
                               const std::string& program) {
    if ((composeCache && *composeCache) || homeCacheExists || !home || *home != '/')
        return {};
    std::string name;
    for (char c : program)
        name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (name.empty() || name.find('/') != std::string::npos)
        return {};
    const std::string base = cacheHome && *cacheHome == '/' ? std::string(cacheHome) : std::string(home) + "/.cache";
    return base + "/" + name + "/compose";
}

ComposeCacheForStart::ComposeCacheForStart(const std::string& program) {
    const char* home = std::getenv("HOME");
    struct stat st {};
    const bool homeCache = home && stat((std::string(home) + "/.compose-cache").c_str(), &st) == 0;
    const std::string folder =
        ComposeCacheFolder(std::getenv("XCOMPOSECACHE"), home, std::getenv("XDG_CACHE_HOME"), homeCache, program);
    if (folder.empty())
        return;
    // The folders above it as the cache folder's standard asks (0700 when made); the last one is the
    // program's own and is used only while it is private.
    const size_t programFolder = folder.rfind('/');
    const size_t base = folder.rfind('/', programFolder - 1);
    mkdir(folder.substr(0, base).c_str(), 0700);
    mkdir(folder.substr(0, programFolder).c_str(), 0700);
    if (!win32::MakePrivateFolder(folder).empty())
        return;
    // The environment is changed only while no thread of ours reads it: a screen installed again
    // finds the font set-up of the first one maybe still running.
    gdi::WaitForPreparedFonts();
    if (setenv("XCOMPOSECACHE", folder.c_str(), 1) == 0)
        folder_ = folder;
}

ComposeCacheForStart::~ComposeCacheForStart() {
    if (!folder_.empty())
        unsetenv("XCOMPOSECACHE");
}

} // namespace tlx::display
