/*
 * Turns one chain of a DVD title set into a continuous byte stream. readIfos loads the information
 * files into models, openTitleSet joins the VOB files, and selectPgc or setRange turns a choice of
 * sectors into ranges_. Reading goes through atEnd, which also moves the joined stream from one
 * range to the next, so read, seek and size present the ranges as if nothing lay between them.
 * selectPgc needs the model of the open title set, so readIfos and openTitleSet come before it.
 * Opening again keeps the ranges already set and restarts at the first.
 */
#include "dvd/DvdTitleReader.h"

#include "dvd/DvdLimits.h"
#include "dvd/IfoCursor.h"
#include "dvd/IfoDump.h"
#include "dvd/IfoParser.h"
#include "dvd/NavPackDetect.h"
#include "mpeg/File.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace mpdx {

namespace {

constexpr int64_t kMaxManagerFile = 200000;
constexpr int64_t kMaxTitleSetFile = 1000000;

std::string titleSetStem(int n) {
    char stem[32];
    std::snprintf(stem, sizeof stem, "VTS_%02d_", n);
    return stem;
}

} // namespace

DvdTitleReader::DvdTitleReader(LogFunction log) : log_(log) {}

std::string DvdTitleReader::name(const std::string& upper) const {
    std::string text = upper;
    if (!upperCaseNames_)
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return folder_ + "/" + text;
}

const VtsInfo* DvdTitleReader::titleSet(int n) const {
    if (n < 1 || size_t(n) > vts_.size() || !vts_[size_t(n) - 1])
        return nullptr;
    return &*vts_[size_t(n) - 1];
}

int DvdTitleReader::readIfos(const std::string& folder) {
    LogCallback log(log_);
    // name() builds paths from the folder and the letter case, so both change before the first
    // read; the old values are kept so that a refusal can restore them. vmg_ and vts_ are replaced
    // only after the manager has parsed.
    const std::string previousFolder = folder_;
    const bool previousCase = upperCaseNames_;
    folder_ = folder;
    upperCaseNames_ = true;
    std::vector<uint8_t> image;
    int64_t size = readWholeFile(name("VIDEO_TS.IFO").c_str(), kMaxManagerFile, image);
    if (size <= 0) {
        upperCaseNames_ = false;
        size = readWholeFile(name("VIDEO_TS.IFO").c_str(), kMaxManagerFile, image);
    }
    auto refuse = [&](const char* why) {
        log << why << logError;
        folder_ = previousFolder;
        upperCaseNames_ = previousCase;
        return 1;
    };
    if (size <= 0)
        return refuse("no vmgi found");
    if (size > kMaxManagerFile)
        return refuse("vmgi too large");
    auto vmg = std::make_unique<VmgInfo>();
    std::string why;
    if (parseVmg(image.data(), image.size(), *vmg, &why) != 0)
        return refuse(("vmgi malformed: " + why).c_str());
    vmg_ = std::move(vmg);
    log << "Videomanager\n";
    dumpVmg(log, *vmg_) << logDebug;

    // Every title set the manager knows of, each in the slot of its number.
    size_t sets = vmg_->vtsattributes.size();
    // A title may name a set beyond the attribute list: two attribute entries and a title in set 3
    // give three slots. A negative number counts as 0, and kMaxTitleSets caps the result.
    for (const TitleEntry& title : vmg_->titles)
        sets = std::max(sets, size_t(std::max(title.vtsnumber, 0)));
    sets = std::min(sets, kMaxTitleSets);
    vts_.assign(sets, std::nullopt);
    for (size_t n = 1; n <= sets; ++n) {
        const std::string file = name(titleSetStem(int(n)) + "0.IFO");
        int64_t got = readWholeFile(file.c_str(), kMaxTitleSetFile, image);
        VtsInfo vts;
        if (got <= 0 || got > kMaxTitleSetFile || parseVts(image.data(), image.size(), vts, &why) != 0) {
            log << "VideoTitleSet " << n << " cannot be read from " << file << logWarning;
            continue;
        }
        log << "VideoTitleSet " << n << "\n";
        dumpVts(log, vts) << logDebug;
        vts_[n - 1] = std::move(vts);
    }
    return 0;
}

int DvdTitleReader::openTitleSet(int titleSet, bool titles) {
    titleSet_ = titleSet;
    closeFiles();
    std::vector<std::string> names;
    if (titleSet == 0) {
        names.push_back(name("VIDEO_TS.VOB"));
    } else if (titleSet >= 1 && titleSet <= 99) {
        // Part 0 holds the menu and the parts from 1 up hold the titles, so the titles of set 1
        // start with VTS_01_1.VOB. The order of the names is the order of the joined stream, which
        // the sector numbers of the cells rely on.
        const std::string stem = titleSetStem(titleSet);
        if (titles)
            for (int part = 1; part <= kMaxVobParts; ++part)
                names.push_back(name(stem + char('0' + part) + ".VOB"));
        else
            names.push_back(name(stem + "0.VOB"));
    }
    joined_ = std::make_unique<MultiFileReader>(names);
    range_ = 0;
    enterRange();
    return 0;
}

int DvdTitleReader::selectPgc(int row) {
    pgcRow_ = row;
    const VtsInfo* vts = titleSet(titleSet_);
    if (!vts || row < 0 || size_t(row) >= vts->titlepgcs.size())
        return 0;
    const Pgc& pgc = vts->titlepgcs[size_t(row)];
    if (pgc.cellplayback.empty())
        return 0;
    // Built apart from ranges_, so a refused chain leaves the current selection alone. Cells 0-99,
    // 100-249 and 400-499 give the ranges 0-250 and 400-500 with exclusive ends, since endclvobu
    // is the last sector itself.
    std::vector<Range> ranges;
    for (const CellPlayback& cell : pgc.cellplayback) {
        Range r{cell.startcfvobu, int64_t(cell.endclvobu) + 1};
        if (r.end <= r.start)
            return 0; // a cell that ends before it starts: refuse the chain, keep the range
        if (!ranges.empty() && ranges.back().end == r.start)
            ranges.back().end = r.end;
        else
            ranges.push_back(r);
    }
    LogSink(log_).line(LogLevelDebug, "startblock ", ranges.front().start, ", endblock ", ranges.back().end - 1,
                       ranges.size() > 1 ? " (" + std::to_string(ranges.size()) + " ranges)" : std::string());
    ranges_ = std::move(ranges);
    range_ = 0;
    enterRange();
    return 0;
}

int DvdTitleReader::setRange(int32_t start, int32_t end) {
    // An end above 0 that equals the start gives an empty range, which is at its end at once. An
    // end of 0 or less, or one before the start, drops the ranges and only moves the joined stream
    // to start.
    if (end > 0 && end >= start && start >= 0) {
        ranges_ = {Range{start, end}};
        range_ = 0;
        enterRange();
    } else {
        ranges_.clear();
        range_ = 0;
        if (joined_)
            joined_->seek(int64_t(std::max(start, 0)) * int64_t(kSectorSize));
    }
    return 0;
}

void DvdTitleReader::enterRange() {
    if (joined_ && range_ < ranges_.size())
        joined_->seek(ranges_[range_].start * int64_t(kSectorSize));
}

bool DvdTitleReader::atEnd() {
    if (!joined_)
        return true;
    if (ranges_.empty())
        return joined_->atEnd();
    // More than a test: a finished range is left here and the stream jumps to the next. With the
    // ranges 0-250 and 400-500, reaching byte 512000 moves it to 819200. The loop also passes over
    // empty ranges.
    while (range_ < ranges_.size() && joined_->position() >= ranges_[range_].end * int64_t(kSectorSize)) {
        ++range_;
        enterRange();
    }
    return range_ >= ranges_.size() || joined_->atEnd();
}

int32_t DvdTitleReader::read(void* buffer, int32_t count) {
    uint8_t* out = static_cast<uint8_t*>(buffer);
    int32_t done = 0;
    while (done < count && !atEnd()) {
        int32_t want = count - done;
        // One pass stops at the range's end; atEnd in the loop condition enters the next range
        // before the following pass.
        if (!ranges_.empty())
            want = int32_t(std::min<int64_t>(want, ranges_[range_].end * int64_t(kSectorSize) - joined_->position()));
        const int32_t n = int32_t(joined_->read(out + done, want));
        if (n <= 0)
            break;
        done += n;
        if (n < want)
            break;
    }
    return done;
}

bool DvdTitleReader::seek(int64_t offset) {
    if (!joined_ || offset < 0)
        return false;
    if (ranges_.empty())
        return joined_->seek(offset);
    // With the ranges 0-250 and 400-500 an offset of 600000 passes the first range's 512000 bytes
    // and lands 88000 bytes into the second, at 907200. An offset equal to size() fails and leaves
    // the position alone.
    for (size_t i = 0; i < ranges_.size(); ++i) {
        const int64_t bytes = (ranges_[i].end - ranges_[i].start) * int64_t(kSectorSize);
        if (offset < bytes) {
            range_ = i;
            return joined_->seek(ranges_[i].start * int64_t(kSectorSize) + offset);
        }
        offset -= bytes;
    }
    return false;
}

int64_t DvdTitleReader::size() const {
    if (!joined_)
        return -1;
    if (ranges_.empty())
        return joined_->size();
    int64_t sectors = 0;
    for (const Range& r : ranges_)
        sectors += r.end - r.start;
    return sectors * int64_t(kSectorSize);
}

int DvdTitleReader::closeFiles() {
    joined_.reset();
    return 0;
}

bool DvdTitleReader::startsWithNavPack(const uint8_t* b) {
    return mpdx::startsWithNavPack(b);
}

} // namespace mpdx
