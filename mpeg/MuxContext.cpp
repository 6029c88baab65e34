/*
 * Turns a list of described inputs into one output file of fixed-size packs. openStreams() must
 * run first: it wraps each input in a byte source, an InputBuffer and a packet stream registered
 * with the muxer, and records the output name and a size estimate. multiplex() then draws packs
 * from the muxer until none is left, writes them through a buffer to a pending file and commits
 * that file at the end. Messages of both go through log.
 */
#include "mpeg/MuxContext.h"

#include "mpeg/AudioStream.h"
#include "mpeg/BufferStream.h"
#include "mpeg/FileStream.h"
#include "mpeg/BufferedWriter.h"
#include "mpeg/File.h"
#include "mpeg/Ac3Stream.h"
#include "mpeg/PcmStream.h"
#include "mpeg/PrsStream.h"
#include "mpeg/SubpictureStream.h"
#include "mpeg/VideoStream.h"

#include "foundation/OutputFile.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace mpdx {

pes::PacketStream* MuxContext::createStream(int kind, InputBuffer* input, int32_t start, const char* timingFileName) {
    if (kind < StreamKindVideo || kind > StreamKindProgramStream)
        return nullptr;
    // Streams are numbered from 0 within their kind, so a second AC-3 input gets 1 whatever the
    // other kinds have. running has entries for kinds 1 to 5 only; kind 6 must not index it and
    // takes 0.
    const int number = kind == StreamKindProgramStream ? 0 : running[kind - 1]++;
    pes::PacketStream* stream;
    switch (kind) {
    case StreamKindVideo:
        stream = new pes::VideoStream(input, number, start, log.sink());
        break;
    case StreamKindMpegAudio:
        stream = new pes::AudioStream(input, number, start);
        break;
    case StreamKindLpcm:
        stream = new pes::PcmStream(input, number, start);
        break;
    case StreamKindAc3:
        stream = new pes::Ac3Stream(input, number, start, log.sink());
        break;
    case StreamKindSubpicture:
        stream = new pes::SubpictureStream(input, number, start, log.sink(), timingFileName);
        break;
    // After the range check above, only StreamKindProgramStream is left here.
    default:
        stream = new pes::PrsStream(input, number, start);
        break;
    }
    muxer.addStream(stream, nullptr);
    return stream;
}

int MuxContext::openStreams(const MuxInput& in) {
    descriptions = in.streams;
    output = in.output;
    estimatedSize = 0;
    for (const StreamDescription& d : descriptions) {
        Stream* source = nullptr;
        int64_t size = 0;
        const char* timing = nullptr;
        // Memory data wins when a description has both data and a file name; one with neither is
        // skipped and takes no stream number.
        if (d.data && d.size >= 1) {
            source = new BufferStream(d.data, d.size);
            size = d.size;
        } else if (!d.file.empty()) {
            auto* file = new FileStream(d.file.c_str());
            source = file;
            // A file that did not open still becomes a stream; it just adds nothing to the
            // estimate.
            if (file->isOpen()) {
                size = file->file.size();
                if (size < 0) {
                    std::perror("fstat");
                    size = 0;
                }
            }
            timing = d.timingFile.c_str();
        } else {
            continue;
        }
        // A stream held in memory fits a buffer of twice its size, the look-ahead's reserve included.
        const int capacity =
            d.data && d.size >= 1 ? int(std::min<int64_t>(kInputBufferSize, 2 * size + 4096)) : kInputBufferSize;
        auto* buffer = new InputBuffer(source, capacity);
        pes::PacketStream* stream = createStream(d.kind, buffer, d.start, timing);
        // createStream() refuses an unknown kind before anything takes the buffer, so buffer and
        // source are still owned here and must be deleted.
        if (!stream) {
            delete buffer;
            delete source;
            continue;
        }
        // createStream() registered the stream with a null source; back() is that newest entry, so
        // this has to happen before another stream is added.
        muxer.sources.back().reset(source); // the muxer keeps the byte source with its stream
        estimatedSize += size;
    }
    log << "muxsize = " << static_cast<uint32_t>(estimatedSize) << logDebug;
    // Five percent is added to the input bytes: 2000000 become 2100000, which multiplex() turns
    // into a progress total of 1025 packs.
    estimatedSize = static_cast<int64_t>(estimatedSize + estimatedSize * 0.05);
    return 0;
}

int MuxContext::multiplex() {
    // Written under a temporary name and put in place when whole: a failed or stopped run leaves
    // nothing of its own, and an earlier file of the name as it was.
    PendingOutput pending;
    DWORD error = 0;
    HANDLE opened = INVALID_HANDLE_VALUE;
    if (!pending.Begin(output.c_str(), error, &opened)) {
        log << (LPCSTR)WithSystemError(("cannot create \"" + output + "\"").c_str(), error) << logError;
        return -1;
    }
    // The temporary file is written through the handle that made it; a device or pipe is opened here.
    File file;
    if (opened != INVALID_HANDLE_VALUE)
        file.adopt(opened, pending.Temporary());
    else
        file.open(pending.Temporary(), FileMode::Create, FileShare::ReadWrite);
    if (!file.isOpen()) {
        log << (LPCSTR)WithSystemError(("cannot create \"" + output + "\"").c_str(), file.error()) << logError;
        return -1;
    }
    // Many packs go out in one write.
    BufferedWriter out(file, int64_t(kPacksPerWrite) * ProgramStreamMuxer::kPackSize);
    // The pack number comes from out.delivered() and not from packs, which also counts packs
    // handed to the buffer that may not have reached the file.
    const auto writeFailed = [&](const char* what) {
        const std::string text =
            what + std::to_string(out.delivered() / ProgramStreamMuxer::kPackSize) + " of \"" + output + "\" failed";
        log << (LPCSTR)WithSystemError(text.c_str(), file.error()) << logError;
        return -1;
    };
    std::vector<uint8_t> packBuffer(10000);
    const int64_t estimatedPacks = estimatedSize / ProgramStreamMuxer::kPackSize;
    int packs = 0;
    for (;;) {
        prs::Pack pack;
        if (!muxer.nextPack(pack))
            break;
        const int n = pack.read(packBuffer.data(), static_cast<int>(packBuffer.size()));
        // A pack of any other length counts as a failure too, since it would shift all later packs
        // off their 2048-byte boundaries.
        if (n != ProgramStreamMuxer::kPackSize || out.write(packBuffer.data(), n) != n)
            return writeFailed("writing pack ");
        ++packs;
        // The size is an estimate: the total grows with the packs that pass it.
        if (progress)
            progress(packs, static_cast<int>(std::max<int64_t>(estimatedPacks, packs)));
        // Asked after the pack is counted and reported, so even a stop at the first question
        // follows one progress call.
        if (stopRequested && stopRequested()) {
            log << "stopped after pack " << packs << " of \"" << output << "\"" << logInfo;
            return kStopped;
        }
    }
    if (!out.flush())
        return writeFailed("writing pack ");
    log << "numpack = " << packs << logDebug;
    // Closing comes before Commit(), so the file takes its final name only after the last write
    // and the close have succeeded.
    if (!out.close())
        return writeFailed("closing after pack ");
    if (!pending.Commit(error)) {
        log << (LPCSTR)WithSystemError(("cannot write \"" + output + "\"").c_str(), error) << logError;
        return -1;
    }
    return packs;
}

} // namespace mpdx
