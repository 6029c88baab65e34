/*
 * Rebuilds the two data packets of a navigation pack from one scanner record and the title that
 * holds it. patchNavPack checks the sector first, clears the packet area, and then writes the
 * headers, the optional highlight, addresses, times, search table and sync offsets at fixed
 * positions. The scanner's records must therefore be complete beforehand, since the search table
 * looks at VOBUs ahead as well as behind. Nothing is kept between calls, so packs can be patched
 * in any order.
 */
#include "dvd/NavPackPatcher.h"

#include "dvd/NavPackDetect.h"

#include "platform/win32/ByteOrder.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <cstring>

namespace mpdx {

namespace {

constexpr int kBlockOffset = 38; // behind the pack header and the system header
// 2048 - 38: the rest of the sector, which the two packets fill exactly.
constexpr int kBlockSize = 2010;
constexpr int kPci = 7;   // first PCI data byte in the block
constexpr int kDsi = 993; // first DSI data byte
// All 30 address bits set mean that there is no such VOBU; the two bits above them are left for
// flags.
constexpr uint32_t kNoVobu = 0x3FFFFFFF;

using tlx::bytes::PutBe16;
using tlx::bytes::PutBe32;
uint8_t bcd(int v) {
    // Only the last two decimal digits are kept, one per nibble: 59 becomes 0x59.
    return uint8_t((v / 10 % 10) << 4 | v % 10);
}

void putElapsed(uint8_t* p, const NavPack& nav) {
    const Timecode t = framesToTimecode(nav.pictureNumber, nav.fps);
    p[0] = bcd(t.hours);
    p[1] = bcd(t.minutes);
    p[2] = bcd(t.seconds);
    // The frame number shares its byte with two type bits: type 3 and frame 29 give 0xC0 | 0x29 =
    // 0xE9.
    p[3] = uint8_t((nav.elmtype & 3) << 6 | (bcd(t.frames) & 0x3F));
}

// Expects a cleared PCI, because bytes it does not set must be zero. The highlight's start time at
// offset 98 is left to patchNavPack, which has the VOBU's record.
void writeHighlight(uint8_t* pci, const HighlightInfo& h) {
    pci[97] = 1;                     // HLI_SS: highlight differs from the previous VOBU's
    std::memset(pci + 102, 0xFF, 8); // HLI_E_PTM, BTN_SL_E_PTM: to the end of the cell
    pci[110] = uint8_t((h.groups & 3) << 4);
    pci[113] = uint8_t(h.buttons & 0x3F);
    pci[114] = uint8_t(h.buttons & 0x3F);
    pci[116] = 1; // button 1 forcedly selected
    for (int g = 0; g < 3; ++g)
        for (int a = 0; a < 2; ++a) {
            const auto& c = h.colours[size_t(g)][size_t(a)];
            // Six sets of four bytes fill 118 to 141, colours in the first two bytes and contrasts
            // in the last two. The pairs {3,7}, {2,7}, {1,7}, {0,0} become 32 10 77 70 in
            // hexadecimal.
            uint8_t* p = pci + 118 + 8 * g + 4 * a;
            p[0] = uint8_t((c[0][0] & 15) << 4 | (c[1][0] & 15));
            p[1] = uint8_t((c[2][0] & 15) << 4 | (c[3][0] & 15));
            p[2] = uint8_t((c[0][1] & 15) << 4 | (c[1][1] & 15));
            p[3] = uint8_t((c[2][1] & 15) << 4 | (c[3][1] & 15));
        }
    const int n = std::min(h.buttons, HighlightInfo::kMaxButtons);
    for (int j = 0; j < n; ++j) {
        const HighlightButton& b = h.button[size_t(j)];
        uint8_t* p = pci + 142 + 18 * j;
        // Coordinates are 10 bits wide and straddle bytes. Group 1 with x0 = 100 and x1 = 620
        // gives 0x46, 0x42, 0x6C.
        p[0] = uint8_t((b.group & 3) << 6 | (b.x0 >> 4 & 0x3F));
        p[1] = uint8_t((b.x0 & 0x0F) << 4 | (b.x1 >> 8 & 3));
        p[2] = uint8_t(b.x1);
        p[3] = uint8_t((b.autoAction & 3) << 6 | (b.y0 >> 4 & 0x3F));
        p[4] = uint8_t((b.y0 & 0x0F) << 4 | (b.y1 >> 8 & 3));
        p[5] = uint8_t(b.y1);
        p[6] = uint8_t(b.up & 0x3F);
        p[7] = uint8_t(b.down & 0x3F);
        p[8] = uint8_t(b.left & 0x3F);
        p[9] = uint8_t(b.right & 0x3F);
        // JumpVTS_PTT: part j + 1 of title 1 of this title set
        const uint8_t command[8] = {0x30, 0x05, uint8_t((j + 1) >> 8), uint8_t(j + 1), 0x00, 0x01, 0x00, 0x00};
        std::memcpy(p + 10, command, 8);
    }
}

} // namespace

Timecode framesToTimecode(int pictures, double fps) {
    Timecode t;
    if (fps <= 0)
        return t;
    const double exact = pictures / fps;
    int s = int(std::floor(exact));
    t.frames = int((exact - s) * fps + 0.5);
    // For example, 539 pictures at 29.97 leave 29.51 frames after 17 seconds; rounding gives 30,
    // which becomes second 18, frame 0.
    if (t.frames >= fps) { // rounded up to the next second (at 29.97 frames per second)
        ++s;
        t.frames = 0;
    }
    t.seconds = s % 60;
    t.minutes = s / 60 % 60;
    t.hours = s / 3600;
    return t;
}

// titleend is exclusive and must ascend from title to title: with ends 5 and 9, index 4 is in
// title 0, index 5 in title 1, and index 9 in none.
int titleOfNavPack(const VobScanner& scan, size_t idx) {
    for (size_t t = 0; t < scan.titles.size(); ++t)
        if (size_t(scan.titles[t].titleend) > idx)
            return int(t);
    return -1;
}

bool patchNavPack(uint8_t* sector, const VobScanner& scan, size_t idx, const HighlightInfo& h) {
    const int t = titleOfNavPack(scan, idx);
    // All checks come before the first write, which keeps a refused sector unchanged. Stuffing is
    // refused because it would shift the packets away from the fixed offset 38.
    if (idx >= scan.npacklist.size() || t < 0 || !startsWithNavPack(sector) || (sector[13] & 7) != 0)
        return false;
    const NavPack& nav = scan.npacklist[idx];
    const ScanTitle& title = scan.titles[size_t(t)];
    // The VOBUs of the same title (cell): the search table never leaves it.
    const size_t first = t > 0 ? size_t(scan.titles[size_t(t) - 1].titleend) : 0;
    const size_t end = size_t(title.titleend);

    uint8_t* block = sector + kBlockOffset;
    std::memset(block, 0, kBlockSize);
    // The lengths 0x03D4 (980) and 0x03FA (1018) exclude the six bytes before them: 6 + 980 puts
    // the DSI at 986, and 986 + 6 + 1018 ends at 2010.
    const uint8_t pciHeader[7] = {0x00, 0x00, 0x01, 0xBF, 0x03, 0xD4, 0x00};
    const uint8_t dsiHeader[7] = {0x00, 0x00, 0x01, 0xBF, 0x03, 0xFA, 0x01};
    std::memcpy(block, pciHeader, 7);
    std::memcpy(block + 986, dsiHeader, 7);
    uint8_t* pci = block + kPci;
    uint8_t* dsi = block + kDsi;
    if (h.hasHighlight)
        writeHighlight(pci, h);

    PutBe32(pci + 0, uint32_t(nav.lbn));
    PutBe32(dsi + 4, uint32_t(nav.lbn));
    PutBe16(dsi + 24, uint32_t(nav.vobId));
    dsi[27] = uint8_t(nav.cellId);
    PutBe32(dsi + 0, nav.scr);

    uint32_t endPtm = nav.vobuEndPtm ? nav.vobuEndPtm : nav.vobuSeqEndPtm;
    // Keeps the VOBU at least 36000 ticks long, 0.4 seconds at 90 kHz: start 90000 and end 120000
    // give 126000. The signed difference also works when the 32-bit time wraps.
    if (int32_t(endPtm - nav.vobuStartPtm) < 36000)
        endPtm = nav.vobuStartPtm + 36000;
    PutBe32(pci + 12, nav.vobuStartPtm);
    PutBe32(pci + 16, endPtm);
    PutBe32(pci + 20, nav.vobuSeqEndPtm);
    putElapsed(pci + 24, nav);
    putElapsed(dsi + 28, nav);
    PutBe32(dsi + 8, uint32_t(nav.endvobu));
    PutBe32(dsi + 12, uint32_t(nav.firstref));
    PutBe32(dsi + 16, uint32_t(nav.secondref));
    PutBe32(dsi + 20, uint32_t(nav.thirdref));
    if (h.hasHighlight)
        PutBe32(pci + 98, nav.vobuStartPtm);

    uint32_t start = title.videoStartPtm;
    // An audio start of 0 counts as absent; otherwise it would always win as the earliest time.
    if (title.audioStartPtm != 0 && title.audioStartPtm < start)
        start = title.audioStartPtm;
    PutBe32(dsi + 44, start);                                          // SML_PBI: VOB_V_S_PTM
    PutBe32(dsi + 48, std::max(title.videoEndPtm, title.audioEndPtm)); // VOB_V_E_PTM

    // VOBU search: each VOBU is taken as one second long, so the entries are counted in VOBUs.
    uint8_t* sri = dsi + 234;
    auto entry = [&](int e, uint32_t value, uint32_t flags) { PutBe32(sri + 4 * e, flags | (value & kNoVobu)); };
    // Every entry begins as "no VOBU", so the steps below need to write only those whose target
    // lies in the cell. Entries 0 and 41 carry the top flag even when empty.
    for (int e = 0; e < 42; ++e)
        entry(e, kNoVobu, 0);
    entry(0, kNoVobu, 0x80000000u);
    entry(41, kNoVobu, 0x80000000u);
    auto distance = [&](size_t k) {
        const int32_t d = scan.npacklist[k].lbn - nav.lbn;
        return uint32_t(d < 0 ? -d : d);
    };
    // Cannot go below zero: the title was chosen as the first ending after idx, so the previous
    // title ends at or before it.
    const size_t before = idx - first;
    if (before > 0) {
        entry(21, distance(idx - 1), 0x80000000u);
        entry(22, distance(idx - 1), 0x80000000u);
        entry(41, distance(idx - 1), 0x80000000u);
        for (size_t k = 2; k <= 8 && k <= before; ++k) {
            // Each step back fills a pair: k = 2 gives entries 23 and 24, k = 8 gives 35 and 36.
            entry(int(21 + 2 * (k - 1)), distance(idx - k), 0x80000000u);
            entry(int(22 + 2 * (k - 1)), distance(idx - k), 0x80000000u);
        }
    }
    // This VOBU is counted too, so the last one of a cell has 1 and gets no forward entries.
    const size_t after = end - idx; // VOBUs from this one to the cell's end
    if (after > 1) {
        entry(19, 0, 0x80000000u);
        entry(20, distance(idx + 1), 0x80000000u);
        entry(17, distance(idx + 1), 0x80000000u);
        entry(18, distance(idx + 1), 0x80000000u);
        entry(0, distance(idx + 1), 0x80000000u);
        for (size_t k = 2; k <= 7 && k < after; ++k) {
            // Forward pairs run downwards: k = 2 gives entries 15 and 16, k = 7 gives 5 and 6.
            entry(int(19 - 2 * k), distance(idx + k), 0x80000000u);
            entry(int(20 - 2 * k), distance(idx + k), 0x80000000u);
        }
        const std::pair<size_t, int> far[] = {{10, 4}, {31, 3}, {62, 2}, {122, 1}};
        for (const auto& [k, e] : far)
            if (after > k)
                entry(e, distance(idx + k), 0xC0000000u);
    }

    for (int n = 0; n < 8; ++n)
        PutBe16(dsi + 402 + 2 * n,
                (nav.audioTime[size_t(n)] ? 0x8000u : 0u) | (uint32_t(nav.audioOffset[size_t(n)]) & 0x7FFF));
    for (int n = 0; n < 32; ++n)
        PutBe32(dsi + 418 + 4 * n, (nav.subpictureTime[size_t(n)] ? 0x80000000u : 0u) |
                                       (uint32_t(nav.subpictureOffset[size_t(n)]) & 0x7FFFFFFF));
    return true;
}

} // namespace mpdx
