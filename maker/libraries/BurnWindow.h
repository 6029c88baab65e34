// What follows a burn started by the library's Show. By default the library asks the program for
// its burning window: the program exports MakerCreateBurnWindow (defined with the window below),
// which the library finds with GetProcAddress on the program's own module, so that the window
// lives in the program's window system. Without it (a program without windows) the burn runs
// unseen.
#pragma once

#include "maker/libraries/BurnJob.h"

#include <functional>
#include <memory>

namespace maker {

// Makes the observer for one burn on the given device: the program's burning window.
std::unique_ptr<iBurnObserver> MakeBurnObserver(const std::string& device);

// The name of the program's export and its type: a new observer, owned by the caller.
constexpr const char* BurnWindowExport = "MakerCreateBurnWindow";
typedef iBurnObserver* (*BurnWindowCreator)(const char* device);

} // namespace maker
