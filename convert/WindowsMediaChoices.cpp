/*
 * Turns the list of Windows Media writer profiles into the page's choices, filtering it by version
 * and dropping versions that have no command.
 */
#include "convert/WindowsMediaChoices.h"

#include "resources/EncodingOptionsIds.h"

#include <algorithm>

UINT WmvVersionCommand(int version) {
    switch (version) {
    case 4:
        return ID_ENC_WM_VERSION_4;
    case 8:
        return ID_ENC_WM_VERSION_8;
    case 9:
        return ID_ENC_WM_VERSION_9;
    case 7:
        return ID_ENC_WM_VERSION_7;
    default:
        return 0;
    }
}

// Versions keep the order of their first profile: profiles of versions 9, 8, 9 give 9, 8.
std::vector<int> WmvVersions() {
    std::vector<int> versions;
    for (const tlx::dshow::WindowsMediaProfile& p : tlx::dshow::WindowsMediaProfiles())
        if (WmvVersionCommand(p.version) && std::find(versions.begin(), versions.end(), p.version) == versions.end())
            versions.push_back(p.version);
    return versions;
}

// Stops at kWmvProfileCommands entries, so place-based command ids stay within their range. The
// pointers refer to the writer's list.
std::vector<const tlx::dshow::WindowsMediaProfile*> WmvProfilesOf(int version) {
    std::vector<const tlx::dshow::WindowsMediaProfile*> profiles;
    for (const tlx::dshow::WindowsMediaProfile& p : tlx::dshow::WindowsMediaProfiles())
        if (p.version == version && profiles.size() < size_t(kWmvProfileCommands))
            profiles.push_back(&p);
    return profiles;
}
