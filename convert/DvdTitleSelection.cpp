/*
 * Turns the parsed title information of a disc into list texts, file paths and one record of the
 * user's choice. ScanTitleSets comes first: position n - 1 of its result is title set n, and
 * MakeChoice counts on that when it turns a list index into a title number. The line builders and
 * MakeChoice reach chains and audio attributes through ChainOf and AudioOf, whose range checks
 * turn an outdated selection into an empty text, a skipped track or false. The file functions work
 * on folder and title set numbers alone, so TitleVobs can run without a scan.
 */
#include "convert/DvdTitleSelection.h"
#include "resources/resource.h"

#include "platform/mfc/ComponentLog.h"
#include "foundation/LanguageNames.h"

#include "platform/win32/FileApi.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>

namespace dvdtitles {

namespace {

constexpr UINT kOneChannelText = 6131; // "1 channel"
constexpr UINT kChannelsText = 6132;   // "%d channels"

const mpdx::PgcInfo* ChainOf(const mpdx::TitleInfo& title, int row) {
    return row >= 0 && row < static_cast<int>(title.pgcs.size()) ? &title.pgcs[static_cast<size_t>(row)] : nullptr;
}

// The attribute entry of audio map entry i of a chain, null when either does not exist.
const mpdx::AudioStreamInfo* AudioOf(const mpdx::TitleInfo& title, int row, int i) {
    const mpdx::PgcInfo* pgc = ChainOf(title, row);
    if (!pgc || i < 0 || i >= static_cast<int>(pgc->audioStreams.size()))
        return nullptr;
    // The map entry does not hold the attributes, only an index into the title's own table. Both
    // indexes come from outside this function, so each is checked before use.
    const int stream = pgc->audioStreams[static_cast<size_t>(i)].index;
    if (stream < 0 || stream >= static_cast<int>(title.audioStreams.size()))
        return nullptr;
    return &title.audioStreams[static_cast<size_t>(stream)];
}

std::string CodingText(int coding) {
    switch (coding) {
    case 0:
        return "AC3";
    case 2:
        return "MPEG";
    case 3:
        return "MPEG/Ext";
    case 4:
        return "PCM";
    case 6:
        return "DTS";
    case 7:
        return "SDDS";
    default:
        return "reserved(" + std::to_string(coding) + ")";
    }
}

// The suffix of an audio track's display name; null for the codings the conversion cannot take.
const char* TypeSuffix(int coding) {
    // Coding 3 has a text in CodingText but none here, so such a track is listed yet gets type -1
    // when chosen.
    switch (coding) {
    case 0:
        return " AC3";
    case 2:
        return " MPEG-Audio";
    case 4:
        return " PCM";
    case 6:
        return " DTS";
    case 7:
        return " SDDS";
    default:
        return nullptr;
    }
}

// Callers append their own backslash, so "D:\VIDEO_TS\" and "D:\VIDEO_TS" give the same path, and
// the root "D:\" becomes "D:" until the backslash is added again.
std::string TrimmedFolder(std::string folder) {
    while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/'))
        folder.pop_back();
    return folder;
}

} // namespace

std::string TitleLine(int titleSet) {
    return static_cast<LPCSTR>(ResourceText(IDS_TITLE_LIST_ENTRY, "Title %02d \t VTS_%02d_0.IFO", titleSet, titleSet));
}

// Hours, minutes and seconds in the program's language.
std::string SpelledInterval(int64_t milliseconds) {
    // The clamp comes before the narrowing cast, so a huge time cannot turn negative. Part seconds
    // are dropped: 59999 ms gives 59.
    const int seconds = static_cast<int>(std::min<int64_t>(milliseconds / 1000, INT_MAX));
    // For 5400 seconds: 5400 / 3600 = 1 hr, 90 % 60 = 30 min, 5400 % 60 = 0 sec.
    if (seconds >= 3600)
        return static_cast<LPCSTR>(
            ResourceText(IDS_HR_MIN_SEC, "%d hr %d min %d sec", seconds / 3600, seconds / 60 % 60, seconds % 60));
    if (seconds >= 60)
        return static_cast<LPCSTR>(ResourceText(IDS_MIN_SEC, "%d min %d sec", seconds / 60, seconds % 60));
    return static_cast<LPCSTR>(ResourceText(IDS_SEC, "%d sec", seconds));
}

std::string PgcLine(const mpdx::TitleInfo& title, int row) {
    const mpdx::PgcInfo* pgc = ChainOf(title, row);
    if (!pgc)
        return {};
    const char* aspect = title.aspect == 0 ? " 4:3" : title.aspect == 3 ? "16:9" : " ";
    // A missing frame rate becomes 1 to keep the division below defined; the line still prints the
    // rate as stored.
    const int rate = pgc->frameRate > 0 ? pgc->frameRate : 1;
    const int64_t ms = pgc->hours * 3600000LL + pgc->minutes * 60000LL + pgc->seconds * 1000LL +
                       static_cast<int64_t>(pgc->frames * 1000.0 / rate);
    std::string time = SpelledInterval(ms);
    // A spelled time of three characters or fewer is replaced by clock form with the frame count
    // last, such as 01:30:00.12. The built-in English texts are longer: "0 sec" has five.
    if (time.size() <= 3) {
        char clock[32];
        std::snprintf(clock, sizeof clock, "%02d:%02d:%02d.%02d", pgc->hours, pgc->minutes, pgc->seconds, pgc->frames);
        time = clock;
    }
    char line[160];
    std::snprintf(line, sizeof line, "Pgc%02d   %d Hz  %dx%d %s, %s", row + 1, pgc->frameRate, title.width,
                  title.height, aspect, time.c_str());
    return line;
}

std::string LanguageName(const std::array<char, 2>& code) {
    // Blanks stand in for bytes that are not letters, and the third element ends the string. The
    // unsigned cast below matters because isalpha is undefined for negative char values.
    char letters[3] = {' ', ' ', 0};
    for (int i = 0; i < 2; ++i)
        if (std::isalpha(static_cast<unsigned char>(code[static_cast<size_t>(i)])))
            letters[i] = code[static_cast<size_t>(i)];
    return static_cast<LPCSTR>(LanguageNameFromCode(letters));
}

std::string AudioLine(const mpdx::TitleInfo& title, int row, int i) {
    const mpdx::AudioStreamInfo* audio = AudioOf(title, row, i);
    if (!audio)
        return {};
    std::string name = LanguageName(audio->language);
    if (name.empty())
        name = "Audio";
    // The channel count in the user's language ("2 channels", "2 Kanäle", "1 channel").
    CString channels, format;
    // One channel has a string of its own because the plural text takes a number. Each falls back
    // to English when the string resource cannot be loaded.
    if (audio->channels == 1) {
        if (!channels.LoadString(kOneChannelText))
            channels = "1 channel";
    } else {
        if (!format.LoadString(kChannelsText))
            format = "%d channels";
        channels.Format(format, audio->channels);
    }
    // The integer division drops the fraction, so 44100 Hz is shown as 44 kHz.
    return CodingText(audio->coding) + ",  " + std::to_string(audio->sampleRate / 1000) + " kHz, " +
           static_cast<LPCSTR>(channels) + "   " + name;
}

std::string SubtitleLine(const mpdx::TitleInfo& title, int row, int i) {
    const mpdx::PgcInfo* pgc = ChainOf(title, row);
    if (!pgc || i < 0 || i >= static_cast<int>(pgc->subpictureStreams.size()))
        return {};
    std::string name;
    // The chain decides which slots exist, while the languages belong to the title and may be
    // fewer; a slot beyond them still gets a line, with "NN" for its name.
    if (i < static_cast<int>(title.subpictureLanguages.size()))
        name = LanguageName(title.subpictureLanguages[static_cast<size_t>(i)]);
    return std::to_string(i) + " " + (name.empty() ? "NN" : name);
}

int32_t LengthSeconds(const mpdx::PgcInfo& pgc) {
    const int32_t whole = (pgc.hours * 60 + pgc.minutes) * 60 + pgc.seconds;
    // At 25 Hz, 13 frames make 0.52 and add a second, 12 make 0.48 and do not. Exactly half adds
    // nothing, and without a frame rate the frames are ignored.
    const double fraction = pgc.frameRate > 0 ? static_cast<double>(pgc.frames) / pgc.frameRate : 0.0;
    return whole + (fraction > 0.5 ? 1 : 0);
}

std::string FindNoCase(const std::string& folder, const std::string& name) {
    WIN32_FIND_DATA found;
    HANDLE find = FindFirstFile((TrimmedFolder(folder) + "\\" + name).c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return {};
    // The first match is enough, so the search is closed at once; the data in found stays usable.
    FindClose(find);
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return {};
    return TrimmedFolder(folder) + "\\" + found.cFileName; // the name as the disc spells it
}

std::vector<mpdx::TitleInfo> ScanTitleSets(const std::string& folder, std::vector<std::string>* damaged) {
    std::vector<mpdx::TitleInfo> titles;
    for (int n = 1; n <= 99; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "vts_%02d_0.ifo", n);
        const std::string path = FindNoCase(folder, name);
        // Stopping at the first gap keeps positions and title set numbers in step.
        if (path.empty())
            break;
        mpdx::TitleInfo info;
        if (mpdx::dvdtrackinfo(path.c_str(), info) != 0) {
            // Whatever the failed read left behind is discarded. The empty entry holds the place:
            // with set 2 damaged, set 3 still sits at index 2.
            info = mpdx::TitleInfo{}; // listed, but without chains
            if (damaged)
                damaged->push_back(path);
        }
        titles.push_back(std::move(info));
    }
    return titles;
}

std::vector<std::string> TitleVobs(const std::string& folder, int titleSet) {
    std::vector<std::string> vobs;
    auto nameOf = [titleSet](int part) {
        char name[32];
        std::snprintf(name, sizeof name, "vts_%02d_%d.vob", titleSet, part);
        return std::string(name);
    };
    int part = 1;
    // Skips missing leading parts, then the second loop collects up to the next gap: with parts 2,
    // 3 and 5 on disc the result is 2 and 3. When none is found, part ends at 11 and the list
    // stays empty.
    while (part <= 10 && FindNoCase(folder, nameOf(part)).empty())
        ++part;
    for (std::string path; part <= 10 && !(path = FindNoCase(folder, nameOf(part))).empty(); ++part)
        vobs.push_back(path);
    return vobs;
}

bool MakeChoice(const std::vector<mpdx::TitleInfo>& titles, int title, int row, const std::vector<int>& audioLines,
                const std::vector<int>& subtitleLines, bool quickCopy, bool requant, DvdTitleChoice& choice) {
    if (title < 0 || title >= static_cast<int>(titles.size()))
        return false;
    const mpdx::TitleInfo& info = titles[static_cast<size_t>(title)];
    const mpdx::PgcInfo* pgc = ChainOf(info, row);
    if (!pgc)
        return false;
    DvdTitleChoice made;
    made.title = title + 1;
    made.pgc = row;
    made.aspect = info.aspect;
    made.useQuickCopy = quickCopy;
    made.useRequantDVD = requant;
    for (int line : audioLines) {
        const mpdx::AudioStreamInfo* audio = AudioOf(info, row, line);
        // A line without attributes is skipped, so the choice may hold fewer tracks than
        // audioLines.
        if (!audio)
            continue;
        DvdAudioChoice track;
        // AudioOf returned an entry, which proves line is in range here. The number stored is the
        // map entry's streamNumber, not the index that led to the attributes.
        track.streamIndex = pgc->audioStreams[static_cast<size_t>(line)].streamNumber;
        const char* suffix = TypeSuffix(audio->coding);
        track.type = suffix ? audio->coding : -1;
        track.displayName = LanguageName(audio->language);
        if (track.displayName.empty())
            track.displayName = "Audio";
        if (suffix)
            track.displayName += suffix;
        made.audio.push_back(std::move(track));
    }
    made.subtitles.assign(subtitleLines.begin(), subtitleLines.end());
    made.useAudioTempFile = made.audio.size() > 1;
    made.lengthSeconds = LengthSeconds(*pgc);
    // The whole record is replaced, vobs included, which is empty in made; a caller has to fill
    // vobs after this call.
    choice = std::move(made);
    return true;
}

} // namespace dvdtitles
