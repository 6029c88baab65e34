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

#include <cstdio>
#include <vector>

namespace mpdx {

pes::PacketStream* MuxContext::createStream(int kind, InputBuffer* input, int32_t start, const char* timingFileName) {
    if (kind < StreamKindVideo || kind > StreamKindProgramStream)
        return nullptr;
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
        if (d.data && d.size >= 1) {
            source = new BufferStream(d.data, d.size);
            size = d.size;
        } else if (!d.file.empty()) {
            auto* file = new FileStream(d.file.c_str());
            source = file;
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
        const int capacity = d.data && d.size >= 1 ? int(std::min<int64_t>(kInputBufferSize, 2 * size + 4096))
                                                   : kInputBufferSize;
        auto* buffer = new InputBuffer(source, capacity);
        pes::PacketStream* stream = createStream(d.kind, buffer, d.start, timing);
        if (!stream) {
            delete buffer;
            delete source;
            continue;
        }
        muxer.sources.back().reset(source); // the muxer keeps the byte source with its stream
        estimatedSize += size;
    }
    log << "muxsize = " << static_cast<uint32_t>(estimatedSize) << logDebug;
    estimatedSize = static_cast<int64_t>(estimatedSize + estimatedSize * 0.05);
    return 0;
}

int MuxContext::multiplex() {
    File file(output.c_str(), FileMode::Create, FileShare::ReadWrite);
    if (!file.isOpen()) {
        log << "cannot create \"" << output << "\"" << logError;
        return -1;
    }
    // Many packs go out in one write.
    BufferedWriter out(file, int64_t(kPacksPerWrite) * ProgramStreamMuxer::kPackSize);
    std::vector<uint8_t> packBuffer(10000);
    const int64_t estimatedPacks = estimatedSize / ProgramStreamMuxer::kPackSize;
    int packs = 0;
    for (;;) {
        prs::Pack pack;
        if (!muxer.nextPack(pack))
            break;
        const int n = pack.read(packBuffer.data(), static_cast<int>(packBuffer.size()));
        if (n != ProgramStreamMuxer::kPackSize || out.write(packBuffer.data(), n) != n) {
            log << "writing pack " << out.delivered() / ProgramStreamMuxer::kPackSize << " of \"" << output
                << "\" failed" << logError;
            return -1;
        }
        ++packs;
        if (progress)
            progress(packs, static_cast<int>(estimatedPacks));
        if (stopRequested && stopRequested()) {
            log << "stopped after pack " << packs << " of \"" << output << "\"" << logInfo;
            out.close();
            return kStopped;
        }
    }
    if (!out.flush()) {
        log << "writing pack " << out.delivered() / ProgramStreamMuxer::kPackSize << " of \"" << output << "\" failed"
            << logError;
        return -1;
    }
    log << "numpack = " << packs << logDebug;
    if (!out.close()) {
        log << "closing \"" << output << "\" failed" << logError;
        return -1;
    }
    return packs;
}

} // namespace mpdx
