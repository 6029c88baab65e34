// The system's Windows Media profiles: what the Windows Media writer can write, by format version,
// each a video codec and an audio codec at their bit rates. The writer is given one by its id
// (IConfigAsfWriter::ConfigureFilterUsingProfileId); without one it writes its own default.
#pragma once

#include "platform/win32/WinTypes.h"

#include <vector>

namespace tlx::dshow {

struct WindowsMediaProfile {
    DWORD id;
    int version; // the Windows Media format version: 4, 7 or 8
    const char* name;
    DWORD videoFourCC; // the video codec
    int videoBitRate;  // bits per second
    WORD audioTag;     // the audio codec's wave format tag
    int audioBitRate;
};

// In version order, within a version from the lowest bit rate.
const std::vector<WindowsMediaProfile>& WindowsMediaProfiles();
const WindowsMediaProfile* FindWindowsMediaProfile(DWORD id);

} // namespace tlx::dshow
