// What the DVD title selection shows and decides, apart from its window: the lines of its four lists,
// the title sets of a VIDEO_TS folder, the choice made at OK and the VOB files of the chosen title set.
// Paths are in Windows form; every file lookup ignores letter case, as discs are written in either.
#pragma once

#include "dvd/TitleInfo.h"

#include <cstdint>
#include <string>
#include <vector>

// One audio track of the choice.
struct DvdAudioChoice {
    int32_t streamIndex = 0; // decoding stream number
    int32_t type = -1;       // 0 AC-3, 2 MPEG, 4 PCM, 6 DTS, 7 SDDS; -1 any other coding
    std::string displayName; // "English AC3"
};

// The title, chain, streams and copy modes chosen, as the DVD source record takes them.
struct DvdTitleChoice {
    int32_t title = 0; // title set, from 1
    int32_t pgc = 0;   // program chain row, from 0
    int32_t aspect = 0;
    bool useQuickCopy = false;
    bool useRequantDVD = false;
    bool useAudioTempFile = false;
    std::vector<DvdAudioChoice> audio;
    std::vector<int32_t> subtitles;
    int32_t lengthSeconds = 0;
    std::vector<std::string> vobs; // the title set's VOB files (Windows form)
};

namespace dvdtitles {

// "Title 03 \t VTS_03_0.IFO" for title set 3.
std::string TitleLine(int titleSet);
// "Pgc01   25 Hz  720x576  4:3, 1 hr 30 min 0 sec" for chain row 0.
std::string PgcLine(const mpdx::TitleInfo& title, int row);
// "AC3,  48 kHz, 2 channels   English" (the channels in the user's language) for entry i of the chain's audio map;
// empty when out of range.
std::string AudioLine(const mpdx::TitleInfo& title, int row, int i);
// "0 German" for subpicture slot i of the chain; empty when out of range.
std::string SubtitleLine(const mpdx::TitleInfo& title, int row, int i);
// The name of a two-letter language code, characters that are not letters taken as blanks.
std::string LanguageName(const std::array<char, 2>& code);
// Hours, minutes and seconds spelled out ("1 hr 30 min 0 sec") for a time in milliseconds.
std::string SpelledInterval(int64_t milliseconds);
// The chain's whole seconds, rounded up when its frames make more than half a second.
int32_t LengthSeconds(const mpdx::PgcInfo& pgc);

// The existing file folder\name, whatever the letter case of the name on disk (Windows form); empty
// when there is none.
std::string FindNoCase(const std::string& folder, const std::string& name);
// The title information of VTS_01_0.IFO, VTS_02_0.IFO ... of folder, up to the first number missing.
// A file that cannot be read gives an entry without program chains, and its path goes to `damaged`.
std::vector<mpdx::TitleInfo> ScanTitleSets(const std::string& folder, std::vector<std::string>* damaged = nullptr);
// The title VOB files of title set n in folder: from VTS_nn_1.VOB (the menu VOB VTS_nn_0.VOB is never
// part of a title) on, each following number while it exists.
std::vector<std::string> TitleVobs(const std::string& folder, int titleSet);

// The choice for the selected title, chain, audio lines and subtitle lines; false (choice unchanged)
// when the title or chain does not exist.
bool MakeChoice(const std::vector<mpdx::TitleInfo>& titles, int title, int row, const std::vector<int>& audioLines,
                const std::vector<int>& subtitleLines, bool quickCopy, bool requant, DvdTitleChoice& choice);

} // namespace dvdtitles
