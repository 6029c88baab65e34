// DVD title sets from outside: the VOB scanner over the sectors (from memory), every navigation pack it
// recorded patched from its records, and the title reader over a VIDEO_TS folder made of the input.
// Input: a 2-byte length, that many bytes of information file (the video manager's and the title
// set's), then the title set's VOB.
#include "FuzzSupport.h"

#include "dvd/DvdTitleReader.h"
#include "dvd/NavPackPatcher.h"
#include "dvd/VobScanner.h"

#include <cstring>
#include <vector>

using namespace mpdx; // the MPEG and DVD engines' namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    const size_t ifoSize = std::min<size_t>(size - 2, size_t(data[0]) << 8 | data[1]);
    const uint8_t* ifo = data + 2;
    const uint8_t* vob = ifo + ifoSize;
    const size_t vobSize = size - 2 - ifoSize;

    VobScanner scanner;
    scanner.beginFile();
    std::vector<uint8_t> block(2048);
    for (size_t at = 0; at + 2048 <= vobSize; at += 2048) {
        std::memcpy(block.data(), vob + at, 2048);
        if (!scanner.sector(block.data()))
            break;
    }
    scanner.endFile();
    HighlightInfo highlight;
    highlight.hasHighlight = vobSize % 2 == 1;
    highlight.buttons = int(vobSize % (HighlightInfo::kMaxButtons + 1));
    size_t pack = 0;
    for (size_t at = 0; at + 2048 <= vobSize && pack < scanner.npacklist.size(); at += 2048) {
        std::memcpy(block.data(), vob + at, 2048);
        if (DvdTitleReader::startsWithNavPack(block.data()))
            patchNavPack(block.data(), scanner, pack++, highlight);
    }

    // The same bytes as a VIDEO_TS folder of one title set.
    fuzz::writeInput("VIDEO_TS.IFO", ifo, ifoSize);
    fuzz::writeInput("VTS_01_0.IFO", ifo, ifoSize);
    fuzz::writeInput("VTS_01_1.VOB", vob, vobSize);
    DvdTitleReader reader;
    if (reader.readIfos(fuzz::scratch()) == 0) {
        reader.openTitleSet(1, true);
        reader.selectPgc(0);
        while (reader.read(block.data(), 2048) > 0) {
        }
        reader.closeFiles();
    }
    return 0;
}
