/*
 * Builds a DVD-Video image in which ISO 9660 and UDF directories describe the same file data.
 * masterImage collects the files, has planLayout fix the place of the directories from the names,
 * and writes a provisional header so that the data can follow it. While copying, it enters each
 * file's real block and length in the header kept in memory. Then come the closing anchors, the
 * totals and the volume size, and finish writes the completed header over the first one. The
 * helpers share that buffer and the Layout, so sizes planned there must equal what the builders
 * write.
 */
#include "dvd/MasterImage.h"

#include "dvd/ImageBytes.h"
#include "dvd/ImageNode.h"
#include "dvd/ImagePlacement.h"
#include "dvd/IsoDescriptors.h"
#include "dvd/UdfDescriptors.h"
#include "dvd/UdfDump.h"
#include "foundation/OutputFile.h"
#include "mpeg/File.h"
#include "platform/win32/FileApi.h"

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <vector>

namespace mpdx {

namespace {

constexpr int32_t kCopyChunk = 204800;
// One short allocation descriptor describes the file; ISO 9660 records hold 32-bit lengths.
constexpr int64_t kMaxFileBytes = 0x3FFFFFFF;

uint32_t sectorsFor(int64_t bytes) {
    // Rounds up: with 2048-byte sectors, 2048 bytes take 1, 2049 take 2 and 0 take none.
    return uint32_t((bytes + kUdfSector - 1) / kUdfSector);
}

// Where everything before the files' data lies, worked out from the names alone.
struct Layout {
    // Fields called block count from the partition start; add kPartitionStart to get the absolute
    // sector that the ISO structures use.
    uint32_t files = 0;
    uint32_t udfFolderLength = 0; // bytes of the VIDEO_TS folder's identifiers
    uint32_t udfFolderBlocks = 0;
    uint32_t udfBlocks = 0;  // partition blocks up to the last File Entry
    uint32_t pathTable = 0;  // absolute sector of the type-L table
    uint32_t isoRoot = 0;    // absolute sector of the ISO root directory
    uint32_t isoVideoTs = 0; // and of the VIDEO_TS directory
    uint32_t isoVideoTsSectors = 0;
    uint32_t dataBlock = 0; // partition block of the first file's data
    uint32_t headerSectors = 0;
    std::vector<size_t> isoOrder;      // file indexes in ISO directory order (by name)
    std::vector<uint32_t> isoRecordAt; // per file: byte offset of its record within the VIDEO_TS directory
    // File Entries follow the folder's identifiers, one block per file in the order of the
    // children, not in ISO order.
    uint32_t entryBlock(size_t i) const { return kVideoTsDataBlock + udfFolderBlocks + uint32_t(i); }
};

Layout planLayout(const ImageNode& videoTs) {
    Layout l;
    l.files = uint32_t(videoTs.children.size());
    // The empty name stands for the parent entry, which buildUdfDirectory writes ahead of the
    // files.
    l.udfFolderLength = idLength("");
    for (const ImageNode& file : videoTs.children)
        l.udfFolderLength += idLength(file.name);
    l.udfFolderBlocks = sectorsFor(l.udfFolderLength);
    // With the identifiers starting at block 5, one block of them and 10 files, the entries take
    // blocks 6 to 15 and udfBlocks is 16.
    l.udfBlocks = kVideoTsDataBlock + l.udfFolderBlocks + l.files;
    l.pathTable = kPartitionStart + l.udfBlocks;
    // The path tables take four sectors, two for each byte order, and the root directory one.
    l.isoRoot = l.pathTable + 4;
    l.isoVideoTs = l.isoRoot + 1;
    // Records sorted by name, none crossing a sector boundary.
    l.isoOrder.resize(l.files);
    std::iota(l.isoOrder.begin(), l.isoOrder.end(), size_t(0));
    // Children listed as IFO, VOB, BUP come out as BUP, IFO, VOB, so isoOrder is 2, 0, 1. The
    // children keep their order, which is also the order of the data.
    std::sort(l.isoOrder.begin(), l.isoOrder.end(),
              [&](size_t a, size_t b) { return videoTs.children[a].name < videoTs.children[b].name; });
    l.isoRecordAt.resize(l.files);
    // The folder's own and parent records come first, 34 bytes each, so the first file's record is
    // at 68.
    uint32_t at = 2 * isoRecordLength("", true);
    for (size_t i : l.isoOrder) {
        uint32_t length = isoRecordLength(videoTs.children[i].name, false);
        // A 48-byte record due at 2036 would end at 2083, in the next sector, so it moves to 2048.
        // The gap stays zero, which tells a reader to go on with the next sector.
        if (at / kUdfSector != (at + length - 1) / kUdfSector)
            at = (at / kUdfSector + 1) * kUdfSector;
        l.isoRecordAt[i] = at;
        at += length;
    }
    l.isoVideoTsSectors = sectorsFor(at);
    // The data starts right after the path tables, the root directory and the VIDEO_TS directory.
    // With udfBlocks 16 and a one-sector directory that is block 22.
    l.dataBlock = l.udfBlocks + 4 + 1 + l.isoVideoTsSectors;
    l.headerSectors = kPartitionStart + l.dataBlock;
    return l;
}

uint8_t* sectorOf(std::vector<uint8_t>& header, uint32_t n) {
    return header.data() + size_t(n) * kUdfSector;
}

uint8_t* blockOf(std::vector<uint8_t>& header, uint32_t block) {
    return sectorOf(header, kPartitionStart + block);
}

void setIsoDataLength(uint8_t* record, uint32_t length) {
    putBothEndian32(record + 10, length);
}

// The two UDF folders: the root (entry at block 2, identifiers at block 3) and VIDEO_TS (entry at block 4,
// identifiers from block 5), then one File Entry per file. Returns the block after the last entry.
uint32_t buildUdfDirectory(LogCallback& log, std::vector<uint8_t>& header, const Layout& l, const ImageNode& videoTs,
                           const ImageTime& now) {
    uint8_t* rootData = blockOf(header, kRootEntryBlock + 1);
    // The root is its own parent, so this identifier points back to the root's entry.
    uint32_t rootLength = setId(log, rootData, kRootEntryBlock + 1, kRootEntryBlock, "", true, true);
    rootLength += setId(log, rootData + rootLength, kRootEntryBlock + 1, kVideoTsEntryBlock, "VIDEO_TS", true, false);
    putFolderEntry(blockOf(header, kRootEntryBlock), kRootEntryBlock, 0, 2, rootLength, kRootEntryBlock + 1, now);

    uint8_t* folder = blockOf(header, kVideoTsDataBlock);
    uint32_t at = setId(log, folder, kVideoTsDataBlock, kRootEntryBlock, "", true, true);
    for (size_t i = 0; i < videoTs.children.size(); ++i) {
        const ImageNode& file = videoTs.children[i];
        // Identifiers are packed without regard to block boundaries, and each is given the block
        // in which it starts: one at byte 2100 belongs to the folder's second block. Their total
        // must not exceed the planned udfFolderLength, or they would run into the File Entries
        // that follow.
        at += setId(log, folder + at, kVideoTsDataBlock + at / kUdfSector, l.entryBlock(i), file.name, false, false);
        // A provisional entry at block 0 with the listed size; placeFileEntry enters the real
        // values after the copy.
        setEntry(log, blockOf(header, l.entryBlock(i)), l.entryBlock(i), uint32_t(file.size), 0, kPartitionStart,
                 false);
    }
    log << "dirsize = " << at << logDebug;
    putFolderEntry(blockOf(header, kVideoTsEntryBlock), kVideoTsEntryBlock, kPartitionStart + kVideoTsEntryBlock, 1, at,
                   kVideoTsDataBlock, now);
    log << "vtsnd.entry =\n";
    dumpFileEntry(log, blockOf(header, kVideoTsEntryBlock)) << logDebug;
    return l.udfBlocks;
}

// The ISO 9660 root directory and the VIDEO_TS directory (its records sorted by name, files unplaced).
// Returns the sectors they use.
uint32_t setisoDirectory(LogCallback& log, std::vector<uint8_t>& header, const Layout& l, const ImageNode& videoTs,
                         const ImageTime& now) {
    uint8_t* root = sectorOf(header, l.isoRoot);
    uint32_t r = setisoId(log, root, l.isoRoot, kUdfSector, "", true, false, true, now);
    r += setisoId(log, root + r, l.isoRoot, kUdfSector, "", true, true, false, now);
    uint8_t* videoTsRecord = root + r;
    setisoId(log, videoTsRecord, l.isoVideoTs, kUdfSector, "VIDEO_TS", true, false, false, now);
    // setisoId enters a folder as one sector, so the real length is set here and again in the
    // directory's own record. A reader would otherwise miss the records past the first sector.
    setIsoDataLength(videoTsRecord, l.isoVideoTsSectors * kUdfSector);
    log << "node->id.extLocation() = ";
    dumpBothEndian32(log, videoTsRecord + 2) << logDebug;

    uint8_t* dir = sectorOf(header, l.isoVideoTs);
    uint32_t self = setisoId(log, dir, l.isoVideoTs, kUdfSector, "", true, false, true, now);
    setIsoDataLength(dir, l.isoVideoTsSectors * kUdfSector);
    setisoId(log, dir + self, l.isoRoot, kUdfSector, "", true, true, false, now);
    for (size_t i : l.isoOrder) {
        const ImageNode& file = videoTs.children[i];
        // The extent is 0 until placeIsoRecord. The record goes to its planned offset, since
        // adding up the returned lengths would miss the gaps at sector ends.
        setisoId(log, dir + l.isoRecordAt[i], 0, uint32_t(file.size), file.name, false, false, false, file.modified);
    }
    log << "dirsize = " << l.isoVideoTsSectors * kUdfSector << ", nblocks = " << l.isoVideoTsSectors << logDebug;
    return 1 + l.isoVideoTsSectors;
}

// Descriptors and directories of both file systems, with every file still unplaced.
void buildHeader(LogCallback& log, std::vector<uint8_t>& header, const Layout& l, const ImageNode& videoTs,
                 const ImageTime& now) {
    // The header must arrive zero-filled and headerSectors long, because the builders write at
    // fixed places in it without a bounds check.
    buildVolumeDescriptors(header.data(), now);
    buildFileSet(header.data(), now);
    log << "partition start = " << kPartitionStart << ", files = " << l.files << logDebug;
    buildUdfDirectory(log, header, l, videoTs, now);
    putIsoVolumeDescriptors(header.data(), l.pathTable, l.isoRoot, now);
    log << "isoroot\n";
    dumpIsoRecord(log, sectorOf(header, 16) + 156) << logDebug;
    const uint32_t pathTables =
        buildIsoPathTables(log, header.data(), l.pathTable, l.isoRoot, "VIDEO_TS", l.isoVideoTs);
    const uint32_t directories = setisoDirectory(log, header, l, videoTs, now);
    log << "isorelen = " << pathTables << ", isodirsize = " << directories << ", fileoffset = " << l.dataBlock
        << logDebug;
}

// The image file under construction: every failure is logged once with its cause and ends the
// run. A file image is written under a temporary name beside it and takes its place only when
// whole, so a failed or stopped run leaves an earlier image as it was and nothing of its own; a
// device is written in place.
class ImageWriter {
public:
    ImageWriter(LogCallback& log, const std::string& name) : log_(log), name_(name) {
        DWORD error = 0;
        HANDLE opened = INVALID_HANDLE_VALUE;
        // Begin may hand back an open handle to the temporary file. If it does not, the path from
        // Temporary() is opened here for update.
        if (!pending_.Begin(name.c_str(), error, &opened)) {
            fail("cannot create the image file \"" + name + "\"", error);
            return;
        }
        // The temporary file is written through the handle that made it; a device is opened in place.
        if (opened != INVALID_HANDLE_VALUE)
            file_.adopt(opened, pending_.Temporary());
        else
            file_.open(pending_.Temporary(), FileMode::Update, FileShare::Read);
        if (!file_.isOpen())
            fail("cannot create the image file \"" + name + "\"", file_.error());
    }
    ~ImageWriter() { file_.close(); } // before the temporary file is removed
    bool write(const void* bytes, int64_t count) {
        // A count of 0 writes nothing and succeeds, which the padding after a file of whole
        // sectors relies on. After a failure nothing more is written.
        if (!failed_ && count > 0 && file_.write(bytes, count) != count)
            fail("writing the image file \"" + name_ + "\" failed", file_.error());
        return !failed_;
    }
    // The header written over the start, the file closed and put in place.
    bool finish(const std::vector<uint8_t>& header) {
        const int64_t n = int64_t(header.size());
        if (!failed_ && file_.writeAt(0, header.data(), n) != n)
            fail("rewriting the start of the image file \"" + name_ + "\" failed", file_.error());
        // The file is closed before Commit because Windows does not normally let a file be
        // replaced while it is open. Each step runs only if the ones before it succeeded.
        if (!failed_ && !file_.close())
            fail("closing the image file \"" + name_ + "\" failed", file_.error());
        DWORD error = 0;
        if (!failed_ && !pending_.Commit(error))
            fail("cannot write the image file \"" + name_ + "\"", error);
        return !failed_;
    }
    void fail(const std::string& why, DWORD error) {
        // Only the first failure is logged, as the later ones usually follow from it.
        if (!failed_)
            log_ << (LPCSTR)WithSystemError(why.c_str(), error) << logError;
        failed_ = true;
    }
    bool failed() const { return failed_; }
    int64_t position() const { return file_.position(); }

private:
    LogCallback& log_;
    std::string name_;
    PendingOutput pending_;
    File file_;
    bool failed_ = false;
};

std::string volumeSetText() {
    char text[32];
    // The low 32 bits of the time as eight hex digits, then eight zeros: 1700000000 gives
    // 6553f10000000000.
    std::snprintf(text, sizeof text, "%08llx00000000", static_cast<unsigned long long>(unixSecondsNow()) & 0xFFFFFFFF);
    return text;
}

} // namespace

int masterImage(const std::string& volumeFolder, const std::string& imageFile, const ImageProgress& progress,
                LogFunction logFunction) {
    LogCallback log(logFunction);
    // Only a return value of 1 asks for a stop; without a callback the run goes on to its end.
    auto report = [&](int64_t done, int64_t total) { return progress && progress(done, total) == 1; };
    if (report(0, 100)) {
        log << "mastering stopped" << logInfo;
        return kMasterStopped;
    }
    std::optional<ImageNode> videoTs = collectVideoTsFiles(volumeFolder);
    if (!videoTs) {
        log << "no VIDEO_TS folder in \"" << volumeFolder << "\"" << logError;
        return kMasterFailed;
    }
    // Checked before the writer is created, so that an oversized file ends the run before any
    // output is begun.
    for (const ImageNode& file : videoTs->children)
        if (file.size > kMaxFileBytes) {
            log << "\"" << file.name << "\" is too large for the image (" << file.size << " bytes)" << logError;
            return kMasterFailed;
        }
    ImageWriter image(log, imageFile);
    if (image.failed())
        return kMasterFailed;

    // One time is used for the descriptors and folders of both file systems, so they agree; files
    // keep their own dates.
    const ImageTime now = imageTimeNow();
    const Layout layout = planLayout(*videoTs);
    std::vector<uint8_t> header(size_t(layout.headerSectors) * kUdfSector, 0);
    buildHeader(log, header, layout, *videoTs, now);
    // This first copy holds the header's room and moves the write position to the start of the
    // data. Its file records are still provisional.
    if (!image.write(header.data(), int64_t(header.size())))
        return kMasterFailed;

    const std::vector<uint32_t> starts = planDataPlacement(log, volumeFolder + "/VIDEO_TS", *videoTs, layout.dataBlock);
    // Worked out from the listed sizes and used only for progress; the final sector count comes
    // from the write position.
    const int64_t total = int64_t(kPartitionStart) + starts.back() + kTailAnchors;
    log << "listsize = " << layout.files << logDebug;

    std::vector<uint8_t> chunk(kCopyChunk);
    const std::string folder = volumeFolder + "/VIDEO_TS/";
    uint64_t nextUniqueId = kPartitionStart + kVideoTsEntryBlock + 1;
    for (size_t i = 0; i < videoTs->children.size(); ++i) {
        const ImageNode& file = videoTs->children[i];
        // The buffer still holds the previous file's data, and the gap must be filled with zeros.
        std::fill(chunk.begin(), chunk.end(), 0);
        // Writes up to the planned start, one chunk at a time. If an earlier file grew after it
        // was listed, the position is already past that start, the gap is negative and nothing is
        // written.
        for (int64_t gap; (gap = (int64_t(kPartitionStart) + starts[i]) * kUdfSector - image.position()) > 0;)
            if (!image.write(chunk.data(), std::min<int64_t>(gap, kCopyChunk)))
                return kMasterFailed;
        // Taken from the real position and not from starts, so the directories stay right even
        // when a file's size has changed.
        const uint32_t block = uint32_t(image.position() / kUdfSector) - kPartitionStart;
        log << "File \"" << file.name << "\", size = " << file.size << ", pos = " << block << logDebug;
        File in((folder + file.name).c_str(), FileMode::Read, FileShare::Read);
        if (!in.isOpen()) {
            image.fail("cannot open \"" + folder + file.name + "\"", in.error());
            return kMasterFailed;
        }
        const int64_t start = image.position();
        while (!in.atEnd()) {
            const int64_t n = in.read(chunk.data(), kCopyChunk);
            // Nothing read before the end of the file counts as a failure, which also keeps the
            // loop from running forever.
            if (n <= 0) {
                image.fail("reading \"" + folder + file.name + "\" failed", in.error());
                return kMasterFailed;
            }
            if (!image.write(chunk.data(), n))
                return kMasterFailed;
            // The listed size was checked earlier, but the file may have grown since, and its
            // length has to fit the descriptor.
            if (image.position() - start > kMaxFileBytes) {
                image.fail("\"" + file.name + "\" grew too large for the image", 0);
                return kMasterFailed;
            }
            // Returning without finish leaves the output uncommitted.
            if (report(image.position() / kUdfSector, total)) {
                log << "mastering stopped" << logInfo;
                return kMasterStopped;
            }
        }
        const uint32_t copied = uint32_t(image.position() - start);
        const uint32_t blocks = sectorsFor(copied);
        std::fill(chunk.begin(), chunk.begin() + kUdfSector, 0);
        // Pads the last sector, so the next file starts on a boundary: 5000 bytes take 3 sectors
        // and get 1144 zeros. The fill is always less than a sector, so clearing one sector of the
        // buffer is enough.
        if (!image.write(chunk.data(), int64_t(blocks) * kUdfSector - copied))
            return kMasterFailed;
        const uint64_t uniqueId = uint64_t(kPartitionStart) + block;
        // Both directories get the same place in their own terms: the UDF entry a block within the
        // partition, the ISO record an absolute sector. The length is that of the bytes copied,
        // not the listed one.
        placeFileEntry(blockOf(header, layout.entryBlock(i)), copied, block, uniqueId, file.modified);
        placeIsoRecord(sectorOf(header, layout.isoVideoTs) + layout.isoRecordAt[i], kPartitionStart + block, copied,
                       file.modified);
        // Kept above every number handed out, starting just past the VIDEO_TS folder's.
        nextUniqueId = std::max(nextUniqueId, uniqueId + 1);
    }

    // Every file was padded to whole sectors, so this division leaves no remainder.
    const uint32_t tail = uint32_t(image.position() / kUdfSector);
    std::vector<uint8_t> anchors(size_t(kTailAnchors) * kUdfSector);
    // Each anchor carries its own sector number, so the copies differ and cannot be one repeated
    // block.
    for (int k = 0; k < kTailAnchors; ++k)
        putAnchor(anchors.data() + size_t(k) * kUdfSector, tail + uint32_t(k));
    if (!image.write(anchors.data(), int64_t(anchors.size())))
        return kMasterFailed;
    const uint32_t sectors = tail + kTailAnchors;

    setIsoVolumeSpace(header.data(), sectors);
    VolumeTotals totals;
    // The partition ends where the anchors begin, so this equals tail - kPartitionStart.
    totals.partitionLength = sectors - kPartitionStart - kTailAnchors;
    totals.nextUniqueId = nextUniqueId;
    totals.files = layout.files;
    // The root and VIDEO_TS.
    totals.folders = 2;
    totals.volumeSet = volumeSetText();
    log << "volume set = " << totals.volumeSet << logDebug;
    finishVolumeDescriptors(header.data(), totals);
    // The descriptors are logged from both sequences, main and reserve, and only after
    // finishVolumeDescriptors has entered the totals.
    for (uint32_t base : {kMainSequenceSector, kReserveSequenceSector}) {
        log << "Primary Volume Descriptor at sector " << base << "\n";
        dumpPrimaryVolume(log, sectorOf(header, base)) << logDebug;
        log << "Partition Descriptor at sector " << base + 2 << "\n";
        dumpPartition(log, sectorOf(header, base + 2)) << logDebug;
    }
    if (!image.finish(header))
        return kMasterFailed;
    // The image is already in place, so a request to stop is ignored here.
    report(100, 100);
    return kMasterDone;
}

} // namespace mpdx
