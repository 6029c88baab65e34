/*
 * Derives the two information files from what the VOB scanners found: sector positions come from
 * the navigation pack lists and pack counts, attributes from the scanned streams. buildVmgIfo and
 * buildVtsIfo each fill a fresh model, encode it and check its size through encodeInto. The two
 * files depend on each other during playback: first play in the manager clears the register that
 * the chapters later compare with, and its jump expects the title or root menu that fillVts makes.
 * Both must therefore be built from the same title scan and agree on whether menus exist.
 */
#include "dvd/IfoBuilders.h"

#include "dvd/DvdLimits.h"
#include "dvd/IfoParser.h"
#include "dvd/IfoWriter.h"

#include <algorithm>

namespace mpdx {

namespace {

using Palette = std::array<std::array<int, 3>, 16>;

// The palette of the video manager's menu and of the chapters.
constexpr Palette kStandardPalette = {{{0x51, 0xF0, 0x5A},
                                       {0x80, 0xC4, 0x49},
                                       {0x9D, 0xB9, 0x33},
                                       {0xBE, 0xA1, 0x1C},
                                       {0x9B, 0x7C, 0x3D},
                                       {0x7C, 0x63, 0x55},
                                       {0x91, 0x22, 0x36},
                                       {0xAA, 0x10, 0xA6},
                                       {0x29, 0x6E, 0xF0},
                                       {0x2E, 0x9E, 0x9C},
                                       {0x50, 0xD5, 0x8E},
                                       {0xEB, 0x80, 0x80},
                                       {0xAA, 0x80, 0x80},
                                       {0x7E, 0x80, 0x80},
                                       {0x53, 0x80, 0x80},
                                       {0x10, 0x80, 0x80}}};
// The title-set menu's palette: entries 0-7 are the colours of the button highlight.
constexpr Palette kMenuPalette = {{{0xEA, 0x80, 0x80},
                                   {0x51, 0xEF, 0x5A},
                                   {0xEA, 0x80, 0x80},
                                   {0xA9, 0x11, 0xA6},
                                   {0xEA, 0x80, 0x80},
                                   {0x51, 0xEF, 0x5A},
                                   {0xEA, 0x80, 0x80},
                                   {0xA9, 0x11, 0xA6},
                                   {0x29, 0x6E, 0xF0},
                                   {0x2E, 0x9E, 0x9C},
                                   {0x50, 0xD5, 0x8E},
                                   {0xEB, 0x80, 0x80},
                                   {0xAA, 0x80, 0x80},
                                   {0x7E, 0x80, 0x80},
                                   {0x53, 0x80, 0x80},
                                   {0x10, 0x80, 0x80}}};

// Byte 3 picks the register and byte 5 the value. GPRM1 tells whether a chapter has played
// through; GPRM8 is the 0 it is compared with.
const VmCommand kClearGprm0 = command(0x71, 0, 0, 0x00, 0, 0, 0, 0);
const VmCommand kClearGprm8 = command(0x71, 0, 0, 0x08, 0, 0, 0, 0);
const VmCommand kSetGprm0 = command(0x71, 0, 0, 0x00, 0, 1, 0, 0);
const VmCommand kClearGprm1 = command(0x71, 0, 0, 0x01, 0, 0, 0, 0);
const VmCommand kSetGprm1 = command(0x71, 0, 0, 0x01, 0, 1, 0, 0);
const VmCommand kToRootMenu = command(0x30, 0x06, 0, 0x01, 0x01, 0x83, 0, 0);      // JumpSS VTSM 1, root menu
const VmCommand kToTitle1 = command(0x30, 0x02, 0, 0, 0, 0x01, 0, 0);              // JumpTT 1
const VmCommand kCallRootMenu = command(0x30, 0x38, 0, 0, 0x01, 0x83, 0x01, 0x08); // if GPRM1 != GPRM8: CallSS
const VmCommand kExit = command(0x30, 0x01, 0, 0, 0, 0, 0, 0);

// The chain number goes big-endian into the last two bytes: 300 becomes 0x01, 0x2C.
VmCommand linkPgcn(int p) {
    return command(0x20, 0x04, 0, 0, 0, 0, uint8_t(p >> 8), uint8_t(p));
}

// Code 3 means 16:9 both in the MPEG-2 sequence header and in the information file, so it passes
// unchanged; other ratios and a scan without video give 0, which is 4:3.
int aspectOf(const VobScanner& s) {
    return !s.videoStreams.empty() && s.videoStreams[0].aspectRatio == 3 ? 3 : 0;
}

// The picture-size code of the first video stream: what a player scales the picture from.
int pictureSizeOf(const VobScanner& s) {
    if (s.videoStreams.empty())
        return 0;
    const ScanVideoStream& v = s.videoStreams[0];
    if (v.width == 704)
        return 1;
    // 352 by 480 or 576 gives 2, 352 by 240 or 288 gives 3; other widths such as 720 fall through
    // to 0.
    if (v.width == 352)
        return v.height == 240 || v.height == 288 ? 3 : 2;
    return 0;
}

VideoAttributes video(int tv, int aspect, int displaymode, int picturesize = 0) {
    VideoAttributes v;
    v.videocompressionmode = 1;
    v.tvsystem = tv;
    v.aspectratio = aspect;
    v.displaymode = displaymode;
    v.picturesize = picturesize;
    return v;
}

std::vector<AudioAttributes> audioOf(const VobScanner& s) {
    std::vector<AudioAttributes> out;
    for (const ScanAudioStream& a : s.audioStreams) {
        AudioAttributes x;
        x.codingmode = a.coding;
        x.quant = a.quantization;
        x.type = a.languageType;
        x.channels = a.channels;
        out.push_back(x);
    }
    return out;
}

// A program chain of one program and one cell, with all its tables.
Pgc oneCellPgc(int framerate, const Palette& palette) {
    Pgc pgc;
    pgc.numprograms = 1;
    pgc.numcells = 1;
    pgc.framerate = framerate;
    pgc.palette = palette;
    pgc.numentrycell = 1;
    pgc.hascmdt = pgc.haspgmap = pgc.hascpbit = pgc.hascposit = 1;
    return pgc;
}

// start, lastVobu and end are sectors counted from the start of the VOB set; end is the cell's
// last sector, not the one after it.
CellPlayback cell(int stilltime, uint32_t start, uint32_t lastVobu, uint32_t end, int frames, int framerate) {
    CellPlayback c;
    c.stcdiscontinuity = 1;
    c.seamlessanglechange = 1;
    c.stilltime = stilltime;
    c.startcfvobu = start;
    c.startclvobu = lastVobu;
    c.endclvobu = end;
    c.frames = frames;
    c.framerate = framerate;
    return c;
}

// One pack fills one sector and sectors count from 0, so 500 packs end at sector 499.
uint32_t lastSector(const VobScanner& s) {
    return uint32_t(s.pcnt - 1);
}

// ok is the encoder's result; when it is false, the encoder's reason in error is left as it is. An
// image above maxBytes is emptied, so the caller is not left holding one that breaks its limit.
bool encodeInto(bool ok, std::vector<uint8_t>& file, size_t maxBytes, const std::string& name, std::string& error) {
    if (!ok)
        return false;
    if (file.size() > maxBytes) {
        error = name + " would take " + std::to_string(file.size()) + " bytes, more than " + std::to_string(maxBytes);
        file.clear();
        return false;
    }
    return true;
}

} // namespace

// Goes through the parser's readCommand, so a command built here has the same fields as one read
// from a file.
VmCommand command(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3, uint8_t b4, uint8_t b5, uint8_t b6, uint8_t b7) {
    const uint8_t bytes[8] = {b0, b1, b2, b3, b4, b5, b6, b7};
    VmCommand c;
    readCommand(bytes, c);
    return c;
}

int jobTvSystem(const VobScanner& menu, const VobScanner& titles) {
    const double fps = titles.videoStreams.empty() ? menu.fps : titles.fps;
    return fps <= 25.0 ? 1 : 0;
}

void fillVmg(VmgInfo& m, const VobScanner& vmgMenu, const VobScanner& titles, bool hasMenus) {
    const int f = int(vmgMenu.fps);
    const int tv = jobTvSystem(vmgMenu, titles);
    const VmCommand& start = hasMenus ? kToRootMenu : kToTitle1;
    m.version = 0x10;
    m.region = 0xC0;
    m.numvolumes = 1;
    m.volume = 1;
    m.diskside = 1;
    m.numtitles = 1;
    m.menuattributes = {};
    m.menuattributes.video = video(tv, 0, 3);
    m.menuattributes.subpictures.assign(1, SubpictureAttributes{});

    m.firstplay = Pgc{};
    m.firstplay.framerate = f;
    m.firstplay.hascmdt = 1;
    // Commands run in order and the jump leaves this chain, so the registers must be set before
    // it. Clearing GPRM8 here gives the chapters' test of GPRM1 a known 0 to compare with.
    m.firstplay.precommands = {kClearGprm0, kClearGprm8, kSetGprm0, start};

    TitleEntry title;
    title.playbacktype = 0x7D;
    title.numangles = 1;
    title.numparts = int(titles.titles.size());
    title.vtsnumber = 1;
    title.vtstitlenumber = 1;
    m.titles = {title};

    Pgc menu = oneCellPgc(f, kStandardPalette);
    menu.precommands = {kSetGprm0, start};
    menu.cellposition = {{1, 1}};
    // A still time of 255 holds the picture until the viewer or a command moves on. Without
    // navigation packs the last VOBU falls back to sector 0.
    menu.cellplayback = {cell(255, 0, vmgMenu.npacklist.empty() ? 0 : uint32_t(vmgMenu.npacklist.back().lbn),
                              lastSector(vmgMenu), 10, f)};
    menu.numframes = 10;
    LanguageUnitPointer unit;
    unit.language = {'e', 'n'};
    unit.flags[0] = 1; // a title menu exists
    PgcTable table;
    table.searchpointers = {PgcSearchPointer{1, 2, 0, 0, 0}};
    table.pgcs = {menu};
    m.menuunits = {LanguageUnitGroup{{unit}, {table}}};

    VtsAttributes set;
    set.menu.video = video(tv, 0, 3);
    set.menu.subpictures.assign(1, SubpictureAttributes{});
    set.title.video = video(tv, aspectOf(titles), 3, pictureSizeOf(titles));
    set.title.audio = audioOf(titles);
    m.vtsattributes = {set};

    m.menucells = {CellAddress{1, 1, 0, lastSector(vmgMenu)}};
    m.menuvobus.clear();
    for (const NavPack& nav : vmgMenu.npacklist)
        m.menuvobus.push_back(uint32_t(nav.lbn));
    // The VOBU map gets at least one entry, sector 0, even when the scan found no navigation pack.
    if (m.menuvobus.empty())
        m.menuvobus.push_back(0);
    m.vobsize = vmgMenu.pcnt;
}

// Makes one title whose chapters are chains of one cell. titleend is an index into the navigation
// packs, one past the chapter's last. Take navigation packs at sectors 0, 200, 450, 700 and 900,
// titleend values 3 and 5, and 1000 packs in all. Chapter 1 starts at 0, has its last VOBU at 450
// and ends at 699, just before chapter 2, which gets 700, 900 and 999.
void fillVts(VtsInfo& m, const VobScanner& menus, const VobScanner& titles) {
    const int tv = jobTvSystem(menus, titles);
    const int fm = int(menus.fps), ft = int(titles.fps);
    const bool hasMenus = !menus.titles.empty();
    const size_t n = titles.titles.size();
    m.version = 0x10;
    m.applicationtype = 0;

    const int menuAspect = aspectOf(menus);
    m.menuattributes = {};
    m.menuattributes.video = video(tv, menuAspect, menuAspect == 3 ? 2 : 3, pictureSizeOf(menus));
    m.menuattributes.subpictures.assign(1, SubpictureAttributes{});
    const int titleAspect = aspectOf(titles);
    m.titleattributes = {};
    m.titleattributes.video = video(tv, titleAspect, titleAspect == 3 ? 2 : 3, pictureSizeOf(titles));
    m.titleattributes.audio = audioOf(titles);
    m.titleattributes.subpictures.assign(std::min(titles.subpictureStreams.size(), kMaxSubpictureStreams),
                                         SubpictureAttributes{});

    m.parts.assign(1, {});
    m.titlesearchpointers.clear();
    m.titlepgcs.clear();
    m.titlecells.clear();
    m.timemaps.assign(n, TimeMap{});
    const auto& navs = titles.npacklist;
    auto lbnAt = [&](int32_t index) {
        return index >= 0 && size_t(index) < navs.size() ? uint32_t(navs[size_t(index)].lbn) : 0u;
    };
    for (size_t k = 0; k < n; ++k) {
        const ScanTitle& chapter = titles.titles[k];
        const int32_t firstNav = k == 0 ? 0 : titles.titles[k - 1].titleend;
        m.parts[0].push_back({int(k + 1), 1});
        // Only the first chain is marked as the title's entry; the others are reached by links or
        // as parts.
        m.titlesearchpointers.push_back(PgcSearchPointer{k == 0 ? 1 : 0, 1, 0, 0, 0});
        Pgc pgc = oneCellPgc(ft, kStandardPalette);
        for (size_t i = 0; i < std::min(titles.audioStreams.size(), kMaxAudioStreams); ++i)
            pgc.audiocontrol[i] = titles.audioStreams[i].number;
        for (size_t i = 0; i < std::min(titles.subpictureStreams.size(), kMaxSubpictureStreams); ++i)
            pgc.subpicturecontrol[i].fill(titles.subpictureStreams[i].number);
        // The chains form a ring: with three chapters, next is 2, 3, 1 and previous is 3, 1, 2.
        const int next = k + 1 < n ? int(k + 2) : 1;
        pgc.nextpgcn = next;
        pgc.prevpgcn = k > 0 ? int(k) : int(n);
        // The precommand clears GPRM1 when the chapter starts and the cell command sets it to 1
        // once the cell has played. After a chapter played to its end GPRM1 differs from GPRM8, so
        // the first postcommand calls the root menu; if the two are equal, the link to the next
        // chapter runs instead.
        if (hasMenus) {
            pgc.precommands = {kClearGprm1};
            pgc.postcommands = {kCallRootMenu, linkPgcn(next)};
            pgc.cellcommands = {kSetGprm1};
        } else {
            // Without a menu the chapters play in order and the last one ends playback.
            pgc.postcommands = {k + 1 < n ? linkPgcn(next) : kExit};
        }
        pgc.cellposition = {{int(k + 1), 1}};
        const uint32_t start = lbnAt(firstNav);
        // A chapter without navigation packs of its own uses its start as the last VOBU instead of
        // stepping back into the chapter before.
        const uint32_t lastVobu = chapter.titleend > firstNav ? lbnAt(chapter.titleend - 1) : start;
        const uint32_t end = (k + 1 < n ? lbnAt(chapter.titleend) : uint32_t(titles.pcnt)) - 1;
        CellPlayback c = cell(0, start, lastVobu, end, chapter.numpics, ft);
        // Cell command numbers count from 1; 0 means the cell has none.
        c.commandnumber = hasMenus ? 1 : 0;
        pgc.cellplayback = {c};
        pgc.numframes = chapter.numpics;
        m.titlepgcs.push_back(pgc);
        m.titlecells.push_back(CellAddress{int(k + 1), 1, start, end});
    }

    m.menuunits.clear();
    m.menucells.clear();
    m.menuvobus.clear();
    if (hasMenus) {
        // One cell per menu file; the root menu shows the first.
        const auto& menuNavs = menus.npacklist;
        auto menuLbn = [&](int32_t index) {
            return index >= 0 && size_t(index) < menuNavs.size() ? uint32_t(menuNavs[size_t(index)].lbn) : 0u;
        };
        for (size_t k = 0; k < menus.titles.size(); ++k) {
            const int32_t firstNav = k == 0 ? 0 : menus.titles[k - 1].titleend;
            // Same rule as for the chapters: a menu ends one sector before the next menu's first
            // navigation pack, and the last one ends with the VOB.
            const uint32_t end =
                (k + 1 < menus.titles.size() ? menuLbn(menus.titles[k].titleend) : uint32_t(menus.pcnt)) - 1;
            m.menucells.push_back(CellAddress{int(k + 1), 1, menuLbn(firstNav), end});
        }
        const int32_t firstEnd = menus.titles[0].titleend;
        Pgc menu = oneCellPgc(fm, kMenuPalette);
        menu.subpicturecontrol[0].fill(0);
        menu.precommands = {kSetGprm0};
        menu.cellposition = {{1, 1}};
        // The last VOBU is at titleend - 1 because titleend is exclusive. The end is taken from
        // the cell address made above, so both tables agree; that entry exists because hasMenus
        // means at least one menu was scanned.
        menu.cellplayback = {cell(255, 0, firstEnd > 0 ? menuLbn(firstEnd - 1) : 0, m.menucells[0].end, 0, 1)};
        menu.numframes = 10;
        PgcTable table;
        table.searchpointers = {PgcSearchPointer{1, 3, 0, 0, 0}};
        table.pgcs = {menu};
        LanguageUnitPointer unit;
        unit.language = {'e', 'n'};
        unit.flags[0] = 1; // a root menu exists
        m.menuunits = {LanguageUnitGroup{{unit}, {table}}};
        for (const NavPack& nav : menuNavs)
            m.menuvobus.push_back(uint32_t(nav.lbn));
    }
    m.menuvobsize = menus.pcnt;
    m.titlevobsize = titles.pcnt;
    for (const NavPack& nav : navs)
        m.titlevobus.push_back(uint32_t(nav.lbn));
}

bool buildVmgIfo(std::vector<uint8_t>& file, size_t maxBytes, const VobScanner& vmgMenu, const VobScanner& titles,
                 bool hasMenus, std::string& error) {
    VmgInfo model;
    fillVmg(model, vmgMenu, titles, hasMenus);
    // The encoder runs while the arguments are evaluated, so file and error are already filled
    // when encodeInto looks at them.
    return encodeInto(encodeVmg(model, file, &error), file, maxBytes, "VIDEO_TS.IFO", error);
}

bool buildVtsIfo(std::vector<uint8_t>& file, size_t maxBytes, const VobScanner& menus, const VobScanner& titles,
                 std::string& error) {
    VtsInfo model;
    fillVts(model, menus, titles);
    return encodeInto(encodeVts(model, file, &error), file, maxBytes, "VTS_01_0.IFO", error);
}

} // namespace mpdx
