// Reads one program chain of a DVD-Video disc or VIDEO_TS folder, as it lies in the VOB files of its
// title set, as one stream of 2048-byte sectors (the input of the DVD copy). It reads the information
// files into the IFO model, joins a title set's VOB files into one input and restricts reading to the
// cells of one chain, in playing order.
#pragma once

#include "dvd/IfoModel.h"
#include "mpeg/LogCallback.h"
#include "mpeg/MultiFileReader.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mpdx {

class DvdTitleReader {
public:
    explicit DvdTitleReader(LogFunction log = nullptr);

    // Reads VIDEO_TS.IFO and every title set's information file of folder (names in either letter case).
    // 0; 1 when VIDEO_TS.IFO cannot be read, is too large or malformed (the earlier models are kept).
    // A title set whose file cannot be read leaves its own slot empty; the others keep their numbers.
    int readIfos(const std::string& folder);
    // Title set 0: the video manager's menu VOB; 1-99: the title VOBs (titles) or the menu VOB. Returns 0.
    int openTitleSet(int titleSet, bool titles);
    // Restricts reading to the cells of program chain row (from 0) of the open title set, in playing order:
    // cells that follow each other on the disc are read as one range, others one by one. A title set or row
    // that does not exist changes nothing. Returns 0.
    int selectPgc(int row);
    // Restricts reading to the sectors start to end - 1. Returns 0.
    int setRange(int32_t start, int32_t end);
    // Bytes read, 0 at the end.
    int32_t read(void* buffer, int32_t count);
    bool atEnd();
    // Bytes of the selected range, or of the whole joined stream; -1 without one.
    int64_t size() const;
    // Moves to `offset` bytes into the selected ranges (or the whole joined stream); false past
    // the end or without files.
    bool seek(int64_t offset);
    int closeFiles();

    // True when the 2048-byte block begins with a DVD navigation pack: an MPEG-2 pack header, a system
    // header and two private-stream-2 packets (PCI and DSI).
    static bool startsWithNavPack(const uint8_t* block);

    const VmgInfo* videoManager() const { return vmg_.get(); }
    // The model of title set n (1-99), none when its file could not be read.
    const VtsInfo* titleSet(int n) const;

private:
    struct Range {
        int64_t start = 0, end = 0; // sectors, end exclusive
    };
    std::string name(const std::string& upper) const;
    // Moves the joined stream to the current range's start.
    void enterRange();

    LogFunction log_;
    std::string folder_;
    bool upperCaseNames_ = true;
    int titleSet_ = 0;
    int pgcRow_ = -1;
    std::unique_ptr<VmgInfo> vmg_;
    std::vector<std::optional<VtsInfo>> vts_; // slot n - 1 for title set n
    std::unique_ptr<MultiFileReader> joined_;
    std::vector<Range> ranges_; // empty: the whole joined stream
    size_t range_ = 0;          // the range now read
};

} // namespace mpdx
