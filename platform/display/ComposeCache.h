// Xlib reads the locale's table of compose sequences (dead keys and the like) whenever a program opens
// its input method, tens of milliseconds at every start, unless the user has a cache folder for it:
// the program then gives Xlib one of its own for the start of its screen.
#pragma once

#include <string>

namespace tlx::display {

// The folder of the program's own compose cache, from the environment's values (null: not set) and
// whether the user's own cache folder (~/.compose-cache) exists; "" when Xlib has its folder already
// (XCOMPOSECACHE, ~/.compose-cache) or there is no home.
std::string ComposeCacheFolder(const char* composeCache, const char* home, const char* cacheHome, bool homeCacheExists,
                               const std::string& program);

// While it lives, Xlib keeps its compose table in the program's own cache folder (made private, 0700)
// when the user has none; the environment is as it was afterwards.
class ComposeCacheForStart {
public:
    explicit ComposeCacheForStart(const std::string& program);
    ~ComposeCacheForStart();
    ComposeCacheForStart(const ComposeCacheForStart&) = delete;
    ComposeCacheForStart& operator=(const ComposeCacheForStart&) = delete;
    const std::string& Folder() const { return folder_; } // "" when none was set

private:
    std::string folder_;
};

} // namespace tlx::display
