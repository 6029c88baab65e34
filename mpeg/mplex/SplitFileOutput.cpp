/*
 * Gathers the multiplexer's sectors in memory and writes them out in blocks, moving to the next
 * numbered file when the library asks. Write adds to the shared buffer; flush empties it once a
 * block is full, and closeFile empties it when a file ends. The library compares SegmentSize with
 * its own limit and calls NextSegment to cut. Failures go to the listener's fail, which does not
 * return, so the code after such a call runs on success alone.
 */
#include "mpeg/mplex/SplitFileOutput.h"

#include "mpeg/MplexFileNames.h"
#include "mpeg/MplexProtocol.h"
#include "mpeg/mplex/MuxLog.h"

#include "foundation/OutputFile.h"

#include <cinttypes>
#include <limits>

namespace mpdx {

namespace {
// Sectors are gathered into blocks of this size before they are written.
constexpr size_t kWriteBlock = 256 * 1024;
} // namespace

SplitFileOutput::SplitFileOutput(const std::string& pattern, uint64_t firstLimit, std::vector<uint64_t> splitSizes,
                                 Listener& listener)
    : pattern(pattern), name(outputFileName(pattern, 1)), limit(firstLimit), splitSizes(std::move(splitSizes)),
      listener(listener) {
    // Write appends before it tests the size, so the buffer can pass one block by almost a sector.
    // The extra room avoids a reallocation for sectors of up to 16384 bytes.
    pending.reserve(kWriteBlock + 16384);
}

SplitFileOutput::~SplitFileOutput() = default;

int SplitFileOutput::Open() {
    if (!file.open(name.c_str(), FileMode::Create, FileShare::ReadWrite)) {
        const std::string why = (LPCSTR)WithSystemError(("cannot create " + name).c_str(), file.error());
        muxError("%s", why.c_str());
        listener.fail(why);
    }
    fileBytes = 0;
    listener.fileOpened(name);
    return 0;
}

void SplitFileOutput::flush() {
    if (pending.empty())
        return;
    const int64_t written = file.write(pending.data(), int64_t(pending.size()));
    if (written != int64_t(pending.size())) {
        const std::string why = (LPCSTR)WithSystemError(("writing " + name + " failed").c_str(), file.error());
        muxError("%s", why.c_str());
        listener.fail(why);
    }
    pending.clear();
}

void SplitFileOutput::closeFile() {
    if (!file.isOpen())
        return;
    flush();
    if (!file.close()) {
        const std::string why = (LPCSTR)WithSystemError(("closing " + name + " failed").c_str(), file.error());
        muxError("%s", why.c_str());
        listener.fail(why);
    }
}

void SplitFileOutput::Close() {
    closeFile();
    // Set here and not in closeFile, so that a cut or a stop does not make completed() true; the
    // helper picks its exit code by it.
    closedAtEnd = true;
}

uint64_t SplitFileOutput::SegmentSize() {
    if (limit == 0 || fileBytes <= limit)
        return 0;
    muxInfo("FileLimReached: %" PRIu64 " > %" PRIu64, fileBytes, limit);
    return std::numeric_limits<uint64_t>::max();
}

void SplitFileOutput::NextSegment() {
    closeFile();
    if (!splitSizes.empty()) {
        // Read before the increment below. With sizes {700, 500} and segment_num 1, file 2 gets
        // entry 1, which is 500; at the next cut index 2 is past the end and file 3 gets 700.
        const size_t index = static_cast<size_t>(segment_num);
        limit = index < splitSizes.size() ? splitSizes[index] : splitSizes.front();
    }
    ++segment_num;
    if (pattern.find("%d") == std::string::npos)
        muxInfo("Need to split output but there appears to be no %%d in the filename pattern %s", pattern.c_str());
    name = outputFileName(pattern, segment_num);
    muxInfo("NextFile %d %s %" PRIu64 " ", segment_num, name.c_str(), limit);
    Open();
}

void SplitFileOutput::Write(uint8_t* data, unsigned int len) {
    // A stop lands between two sectors, so the output ends on a pack boundary.
    if (listener.stopRequested()) {
        // The buffered sectors must reach the file first, because stopped does not return.
        closeFile();
        listener.stopped();
    }
    pending.insert(pending.end(), data, data + len);
    fileBytes += len;
    totalBytes += len;
    if (pending.size() >= kWriteBlock)
        flush();
    if (totalBytes >= nextProgress) {
        listener.progress(totalBytes);
        nextProgress = totalBytes + mplexhelper::ProgressEveryBytes;
    }
}

} // namespace mpdx
