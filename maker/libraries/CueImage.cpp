/*
 * Turns a cue sheet into one file of consecutive raw sectors. ReadCueLayout checks the sheet line
 * by line, collects its files and tracks, and reduces them to an ordered list of spans: a stretch
 * of a track file, or a gap with no file name. WriteCueImage then copies the spans in that order,
 * writing zeros for gaps, and reports progress and asks about Cancel between chunks. The layout is
 * complete and within a disc's length before the output is opened, and the writer's arithmetic
 * relies on that limit.
 */
#include "maker/libraries/CueImage.h"

#include "maker/libraries/BurnTexts.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace maker {
namespace {

namespace fs = std::filesystem;

// One TRACK of the sheet, filled in by the INDEX, PREGAP and POSTGAP lines that follow it.
struct CueTrack {
    int number = 0;
    // A position in the list of files, not a pointer, because that list still grows while the
    // sheet is read.
    size_t file = 0;
    // hasStart tells a first index at sector 0 from no index yet; hasIndex1 records the INDEX 01
    // that each track must have.
    bool hasStart = false, hasIndex1 = false;
    uint64_t start = 0; // the sector of its first index in its file
    // Lengths in sectors from PREGAP and POSTGAP, which no track file holds; a pause stored in the
    // file is marked by INDEX 00 instead.
    uint64_t pregap = 0, postgap = 0;
};

struct CueFile {
    std::string path;
    uint64_t sectors = 0;
};

std::string Upper(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The sectors a disc can hold: its last address is 99:59:74 and its first track starts at 00:02:00.
constexpr uint64_t kDiscSectors = 100 * 60 * 75 - 150;

// Digits only, at most `most` of them.
bool ParseNumber(const std::string& text, size_t most, unsigned& value) {
    // The digit limit also prevents overflow: the longest number asked for here has six digits, at
    // most 999999.
    if (text.empty() || text.size() > most)
        return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + unsigned(c - '0');
    }
    return true;
}

// "mm:ss:ff" (75 frames a second) as a sector count; false for anything else, signs included.
bool ParseTime(const std::string& text, uint64_t& sectors) {
    // Without a first colon, npos + 1 wraps to 0 and the second search is harmless; both results
    // are tested below.
    const size_t first = text.find(':'), second = text.find(':', first + 1);
    if (first == std::string::npos || second == std::string::npos)
        return false;
    unsigned minutes = 0, seconds = 0, frames = 0;
    if (!ParseNumber(text.substr(0, first), 6, minutes) ||
        !ParseNumber(text.substr(first + 1, second - first - 1), 2, seconds) ||
        !ParseNumber(text.substr(second + 1), 2, frames) || seconds >= 60 || frames >= 75)
        return false;
    // For example, "02:03:04" gives (2 * 60 + 3) * 75 + 4 = 9229 sectors.
    sectors = (uint64_t(minutes) * 60 + seconds) * 75 + frames;
    return true;
}

// The reverse of ParseTime, for messages: 9229 sectors are 123 whole seconds and 4 frames, so
// "02:03:04". The disc limit of 449850 sectors reads "99:58:00".
std::string TimeText(uint64_t sectors) {
    char text[32];
    std::snprintf(text, sizeof text, "%02llu:%02llu:%02llu", static_cast<unsigned long long>(sectors / 75 / 60),
                  static_cast<unsigned long long>(sectors / 75 % 60), static_cast<unsigned long long>(sectors % 75));
    return text;
}

// The next word of the line, or a quoted name without its quotes.
bool NextWord(std::istringstream& line, std::string& word) {
    line >> std::ws;
    // The quotes let a file name contain spaces. An empty pair of quotes succeeds with an empty
    // word, which the caller has to refuse.
    if (line.peek() == '"') {
        line.get();
        return static_cast<bool>(std::getline(line, word, '"'));
    }
    return static_cast<bool>(line >> word);
}

// These modes store whole 2352-byte sectors, so their data can be copied unchanged. The comparison
// is exact; the caller passes the mode in upper case.
bool IsRawMode(const std::string& mode) {
    return mode == "AUDIO" || mode == "MODE1/2352" || mode == "MODE2/2352";
}

} // namespace

// Reads the sheet in one pass, then builds the spans in a second step, because a track's end is
// known only from the track after it. False comes with the cause in `error`, and the layout is
// then not to be used.
bool ReadCueLayout(const std::string& cueFile, CueLayout& layout, std::string& error) {
    layout = CueLayout{};
    std::ifstream in(cueFile, std::ios::binary);
    if (!in) {
        error = "Cannot open the cue sheet " + cueFile;
        return false;
    }
    const fs::path folder = fs::path(cueFile).parent_path();
    std::vector<CueFile> files;
    std::vector<CueTrack> tracks;
    uint64_t lastIndex = 0; // the position of the last index in the current file
    std::string text;
    for (int lineNumber = 1; std::getline(in, text); ++lineNumber) {
        // The sheet is opened in binary mode, so lines with Windows endings still carry their
        // carriage return.
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
        std::istringstream line(text);
        std::string keyword;
        if (!(line >> keyword))
            continue;
        keyword = Upper(keyword);
        // Sets the error with the line number and returns false, so that a check can report and
        // leave in one statement.
        auto bad = [&](const std::string& why) {
            error = "The cue sheet " + cueFile + " cannot be read, line " + std::to_string(lineNumber) + ": " + why;
            return false;
        };
        if (keyword == "FILE") {
            std::string name, type;
            if (!NextWord(line, name) || name.empty() || !(line >> type))
                return bad("FILE needs a name and a type");
            if (Upper(type) != "BINARY")
                return bad("only BINARY track files can be written, not " + type);
            CueFile file;
            const fs::path path(name);
            // A relative name is taken from the cue sheet's folder, not from the current
            // directory. A sheet named without a folder leaves the name as it is.
            file.path = (path.is_absolute() || folder.empty() ? path : folder / path).string();
            std::error_code failed;
            if (!fs::is_regular_file(file.path, failed)) {
                error = "Cannot open the track file " + file.path + " of the cue sheet " + cueFile;
                return false;
            }
            const uintmax_t size = fs::file_size(file.path, failed);
            // Spans are counted in whole sectors, so a file with a remainder has no exact place in
            // the layout.
            if (failed || size % RawSectorSize != 0) {
                error = "The track file " + file.path + " holds " + std::to_string(size) +
                        " bytes, which is no whole number of 2352-byte sectors";
                return false;
            }
            file.sectors = size / RawSectorSize;
            files.push_back(file);
            // Index times count from the start of their own file, so the order check begins again
            // with each FILE.
            lastIndex = 0;
        } else if (keyword == "TRACK") {
            int number = 0;
            std::string mode;
            if (files.empty())
                return bad("TRACK before any FILE");
            if (!(line >> number >> mode) || number < 1 || number > 99)
                return bad("TRACK needs a number from 1 to 99 and a mode");
            // Numbers must rise but may skip: 1, 2, 5 passes, while 2, 2 and 3, 1 do not.
            if (!tracks.empty() && number <= tracks.back().number)
                return bad("track " + std::to_string(number) + " does not follow track " +
                           std::to_string(tracks.back().number));
            // Checked when the next track begins; the last track has no successor and is checked
            // after the loop.
            if (!tracks.empty() && !tracks.back().hasIndex1)
                return bad("track " + std::to_string(tracks.back().number) + " has no INDEX 01");
            if (!IsRawMode(Upper(mode)))
                return bad("track " + std::to_string(number) + " is " + mode +
                           "; only 2352-byte sectors (AUDIO, MODE1/2352, MODE2/2352) can be written");
            CueTrack track;
            track.number = number;
            track.file = files.size() - 1;
            tracks.push_back(track);
        } else if (keyword == "INDEX") {
            int number = -1;
            std::string time;
            uint64_t at = 0;
            // After a new FILE the latest track still belongs to the file before it, so an INDEX
            // there needs a TRACK of its own first.
            if (tracks.empty() || tracks.back().file != files.size() - 1)
                return bad("INDEX outside a track");
            if (!(line >> number >> time) || number < 0 || number > 99 || !ParseTime(time, at))
                return bad("INDEX needs a number and a time mm:ss:ff");
            CueTrack& track = tracks.back();
            const CueFile& file = files.back();
            // Equal positions pass. If two tracks of a file start at the same sector, the first of
            // them adds no file span.
            if (at < lastIndex)
                return bad("INDEX " + time + " lies before the index above it");
            if (at >= kDiscSectors)
                return bad("INDEX " + time + " lies beyond the length of a disc (" + TimeText(kDiscSectors) + ")");
            // Sectors count from 0: in a file of 750 sectors, 00:09:74 (749) is the last valid
            // index and 00:10:00 (750) is refused.
            if (at >= file.sectors)
                return bad("INDEX " + time + " lies past the end of " + file.path + " (" + TimeText(file.sectors) +
                           ", " + std::to_string(file.sectors) + " sectors)");
            // Only the first index sets the start. With INDEX 00 at 00:10:00 and INDEX 01 at
            // 00:12:00 the track starts at sector 750, so the track before it ends there and the
            // two seconds between belong to this one.
            if (!track.hasStart) {
                track.hasStart = true;
                track.start = at;
            }
            track.hasIndex1 |= number == 1;
            lastIndex = at;
        } else if (keyword == "PREGAP" || keyword == "POSTGAP") {
            std::string time;
            uint64_t length = 0;
            if (tracks.empty())
                return bad(keyword + " outside a track");
            if (!(line >> time) || !ParseTime(time, length))
                return bad(keyword + " needs a time mm:ss:ff");
            // Bounding each gap keeps the later sum far from overflow; the total is checked
            // against the disc at the end.
            if (length > kDiscSectors)
                return bad(keyword + " " + time + " is longer than a disc (" + TimeText(kDiscSectors) + ")");
            (keyword == "PREGAP" ? tracks.back().pregap : tracks.back().postgap) = length;
        } else if (keyword == "REM" || keyword == "FLAGS" || keyword == "CATALOG" || keyword == "CDTEXTFILE" ||
                   keyword == "ISRC" || keyword == "PERFORMER" || keyword == "TITLE" || keyword == "SONGWRITER") {
            continue; // nothing of these is in the sectors
        } else {
            return bad("unknown command " + keyword);
        }
    }
    if (tracks.empty()) {
        error = "The cue sheet " + cueFile + " names no track";
        return false;
    }
    if (!tracks.back().hasIndex1) {
        error = "The cue sheet " + cueFile + ": track " + std::to_string(tracks.back().number) + " has no INDEX 01";
        return false;
    }
    // Each track runs from its first index to the next track of its file, the last to the file's end.
    for (size_t t = 0; t < tracks.size(); ++t) {
        const CueTrack& track = tracks[t];
        // Start positions can be compared only within one file, so a following track in another
        // file does not end this one.
        const bool lastOfFile = t + 1 == tracks.size() || tracks[t + 1].file != track.file;
        const uint64_t end = lastOfFile ? files[track.file].sectors : tracks[t + 1].start;
        // The empty name marks a gap, for which WriteCueImage opens no file. The order of the
        // pushes is the order on the disc: pregap, file data, postgap.
        if (track.pregap)
            layout.spans.push_back({"", 0, track.pregap});
        if (end > track.start)
            layout.spans.push_back({files[track.file].path, track.start, end - track.start});
        if (track.postgap)
            layout.spans.push_back({"", 0, track.postgap});
    }
    // The total includes the gaps, as they take room on the disc like data.
    for (const CueSpan& span : layout.spans)
        layout.sectors += span.count;
    if (layout.sectors > kDiscSectors) {
        error = "The cue sheet " + cueFile + " holds " + TimeText(layout.sectors) + " (" +
                std::to_string(layout.sectors) + " sectors), more than a disc (" + TimeText(kDiscSectors) + ")";
        return false;
    }
    return true;
}

// Writes to `discFile`; `replaces`, when given, is the name the finished file will take later.
// Failures are told to the observer here, while a cancel is only returned.
BurnResult WriteCueImage(const std::string& cueFile, const std::string& discFile, iBurnObserver& observer,
                         const std::string& replaces) {
    CueLayout layout;
    std::string error;
    // Everything in the sheet is checked before the output is opened, since opening it with "wb"
    // empties an existing file.
    if (!ReadCueLayout(cueFile, layout, error)) {
        observer.Status(error);
        return BurnFailed;
    }
    std::error_code failed;
    // The comparison must use the final name: a temporary output is never a track file, but the
    // file it is going to replace may be one. fs::equivalent compares the files themselves, so
    // another spelling or a link is recognised too.
    const std::string& finalDisc = replaces.empty() ? discFile : replaces;
    for (const CueSpan& span : layout.spans)
        if (!span.file.empty() && fs::equivalent(span.file, finalDisc, failed)) {
            observer.Status(BurnText(IDS_BURN_DISC_IS_TRACK, "The disc file %s is the image's own track file %s",
                                     {finalDisc, span.file}));
            return BurnFailed;
        }
    // Asked before fopen creates the file. Only a new or regular file may be removed after a
    // failure; a device node must stay.
    const bool regular = !fs::exists(discFile, failed) || fs::is_regular_file(discFile, failed);
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> disc(std::fopen(discFile.c_str(), "wb"), std::fclose);
    if (!disc) {
        observer.Status(BurnText(IDS_BURN_CANNOT_OPEN_BURNER_CAUSE, "Cannot open the burner %s: %s",
                                 {"stdio:" + discFile, std::strerror(errno)}));
        return BurnFailed;
    }
    observer.Status(BurnText(IDS_BURN_WRITING, "Writing..."));
    BurnResult result = BurnSucceeded;
    constexpr uint64_t chunkSectors = 64;
    std::vector<char> buffer(chunkSectors * RawSectorSize);
    uint64_t done = 0;
    // No percentage equals -1, so the first chunk is reported even when it is still 0 percent.
    int reportedPercent = -1;
    for (const CueSpan& span : layout.spans) {
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> track(nullptr, std::fclose);
        if (!span.file.empty()) {
            track.reset(std::fopen(span.file.c_str(), "rb"));
            // Starts lie below the disc limit of 449850 sectors, so the offset stays under about
            // 1.06 billion bytes and fits even a 32-bit long.
            if (!track || std::fseek(track.get(), static_cast<long>(span.first * RawSectorSize), SEEK_SET) != 0) {
                observer.Status(BurnText(IDS_BURN_CANNOT_READ_TRACK, "Cannot read the track file %s: %s",
                                         {span.file, std::strerror(errno)}));
                result = BurnFailed;
                break;
            }
        }
        // The buffer may still hold the last span's data. A gap reads nothing into it, so these
        // zeros are what is written for the gap.
        std::fill(buffer.begin(), buffer.end(), '\0');
        for (uint64_t left = span.count; left > 0 && result == BurnSucceeded;) {
            // A span of 150 sectors goes out as 64, 64 and 22.
            const uint64_t n = std::min(left, chunkSectors);
            const size_t bytes = static_cast<size_t>(n * RawSectorSize);
            // A short read is a failure even though the size was measured before, because the file
            // may have shrunk since then.
            if (track && std::fread(buffer.data(), 1, bytes, track.get()) != bytes) {
                observer.Status(BurnText(IDS_BURN_TRACK_ENDED_EARLY, "The track file %s ended early", {span.file}));
                result = BurnFailed;
            } else if (std::fwrite(buffer.data(), 1, bytes, disc.get()) != bytes) {
                observer.Status(
                    BurnText(IDS_BURN_WRITING_TO_FAILED, "Writing to %s failed: %s", {discFile, std::strerror(errno)}));
                result = BurnFailed;
            } else {
                left -= n;
                done += n;
                // The divisor cannot be 0 here, as the current span alone adds at least one sector
                // to the total. Reporting only changed percentages limits a burn to 101 progress
                // calls.
                const int percent = static_cast<int>(done * 100 / layout.sectors);
                if (percent != reportedPercent) {
                    reportedPercent = percent;
                    observer.Progress(static_cast<int>(done), static_cast<int>(layout.sectors));
                }
                // Asked after each chunk, the last one included, so a cancel at the very end still
                // gives BurnCancelled.
                if (observer.CancelRequested())
                    result = BurnCancelled;
            }
        }
        if (result != BurnSucceeded)
            break;
    }
    // fwrite may only have filled the stream's buffer; a full disk can show up first at this
    // flush.
    if (result == BurnSucceeded && std::fflush(disc.get()) != 0) {
        observer.Status(
            BurnText(IDS_BURN_WRITING_TO_FAILED, "Writing to %s failed: %s", {discFile, std::strerror(errno)}));
        result = BurnFailed;
    }
    // Released so that the file is closed once, by hand: the smart pointer would discard the
    // result of fclose, which can still report a write error.
    std::FILE* closing = disc.release();
    if (std::fclose(closing) != 0 && result == BurnSucceeded) {
        observer.Status(
            BurnText(IDS_BURN_WRITING_TO_FAILED, "Writing to %s failed: %s", {discFile, std::strerror(errno)}));
        result = BurnFailed;
    }
    // No partial disc is left behind as if it were one.
    if (result != BurnSucceeded && regular)
        fs::remove(discFile, failed);
    return result;
}

} // namespace maker
