// The Windows Media page's choices: the format versions the system's Windows Media writer offers,
// each a command of the page, and the profiles of the chosen version, each the command
// kWmvProfileCommand + its place in the version's list.
#pragma once

#include "platform/dshow/WindowsMediaProfiles.h"
#include "platform/win32/WinTypes.h"

#include <vector>

constexpr UINT kWmvProfileCommand = 12010;
constexpr int kWmvProfileCommands = 10;

// The page's command of a version; 0 when the page has none for it.
UINT WmvVersionCommand(int version);
// The versions the writer offers, in order.
std::vector<int> WmvVersions();
// The profiles of a version, in the writer's order.
std::vector<const tlx::dshow::WindowsMediaProfile*> WmvProfilesOf(int version);
