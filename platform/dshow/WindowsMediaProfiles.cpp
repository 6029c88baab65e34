/*
 * Keeps a fixed table of profiles and looks them up by id.
 */
#include "platform/dshow/WindowsMediaProfiles.h"

namespace tlx::dshow {

namespace {
constexpr DWORD FourCC(char a, char b, char c, char d) {
    // The first character lands in the lowest byte: 'M', 'P', '4', '3' gives 0x3334504D. The
    // uint8_t casts keep a negative char from spreading its sign into the higher bytes.
    return DWORD(uint8_t(a)) | DWORD(uint8_t(b)) << 8 | DWORD(uint8_t(c)) << 16 | DWORD(uint8_t(d)) << 24;
}
constexpr WORD kWmaV1 = 0x160, kWmaV2 = 0x161;
} // namespace

// Built on the first call and kept until the program ends, so pointers into it stay valid. The two
// bit rates add up to the one named: 236000 + 64000 is 300 Kbps.
const std::vector<WindowsMediaProfile>& WindowsMediaProfiles() {
    // Windows Media 4 codes its video as MPEG-4 version 3, 7 as Windows Media Video 7 (WMV1),
    // 8 as Windows Media Video 8 (WMV2); the format's version 9 codec has no encoder here.
    static const std::vector<WindowsMediaProfile> profiles = {
        {401, 4, "Video for dial-up modems (56 Kbps)", FourCC('M', 'P', '4', '3'), 24000, kWmaV1, 32000},
        {402, 4, "Video for broadband (300 Kbps)", FourCC('M', 'P', '4', '3'), 236000, kWmaV1, 64000},
        {403, 4, "Video for LAN (768 Kbps)", FourCC('M', 'P', '4', '3'), 640000, kWmaV1, 128000},
        {701, 7, "Video for dial-up modems (56 Kbps)", FourCC('W', 'M', 'V', '1'), 24000, kWmaV1, 32000},
        {702, 7, "Video for broadband (300 Kbps)", FourCC('W', 'M', 'V', '1'), 236000, kWmaV1, 64000},
        {703, 7, "Video for LAN (768 Kbps)", FourCC('W', 'M', 'V', '1'), 640000, kWmaV1, 128000},
        {801, 8, "Video for dial-up modems (56 Kbps)", FourCC('W', 'M', 'V', '2'), 24000, kWmaV2, 32000},
        {802, 8, "Video for broadband (300 Kbps)", FourCC('W', 'M', 'V', '2'), 236000, kWmaV2, 64000},
        {803, 8, "Video for LAN (768 Kbps)", FourCC('W', 'M', 'V', '2'), 640000, kWmaV2, 128000},
    };
    return profiles;
}

// Returns a pointer into the shared table, not to be freed, or null for an unknown id.
const WindowsMediaProfile* FindWindowsMediaProfile(DWORD id) {
    for (const WindowsMediaProfile& p : WindowsMediaProfiles())
        if (p.id == id)
            return &p;
    return nullptr;
}

} // namespace tlx::dshow
