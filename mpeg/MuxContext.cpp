#include "mpeg/MuxContext.h"

#include "mpeg/AudioStream.h"
#include "mpeg/BufferStream.h"
#include "mpeg/FileStream.h"
#include "mpeg/MuxFiles.h"
#include "mpeg/Ac3Stream.h"
#include "mpeg/PcmStream.h"
#include "mpeg/PrsStream.h"
#include "mpeg/SubpictureStream.h"
#include "mpeg/VideoStream.h"

#include <cstdio>
#include <vector>

using namespace mpdx;

pes::PacketStream* MuxContext::createStream(int kind, InputBuffer* input, int32_t start, const char* timingFileName) {
    if (kind < StreamKindVideo || kind > StreamKindProgramStream)
        return nullptr;
    const int number = kind == StreamKindProgramStream ? 0 : running[kind - 1]++;
    pes::PacketStream* stream;
    switch (kind) {
    case StreamKindVideo:
        stream = new pes::VideoStream(input, number, start, log.callback);
        break;
    case StreamKindMpegAudio:
        stream = new pes::AudioStream(input, number, start);
        break;
    case StreamKindLpcm:
        stream = new pes::PcmStream(input, number, start);
        break;
    case StreamKindAc3:
        stream = new pes::Ac3Stream(input, number, start, log.callback);
        break;
    case StreamKindSubpicture:
        stream = new pes::SubpictureStream(input, number, start, log.callback, timingFileName);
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
            const int fd = openInputDescriptor(d.file.c_str());
            source = new FileStream(fd);
            if (fd >= 0) {
                size = descriptorSize(fd);
                if (size < 0) {
                    std::perror("fstat");
                    size = 0;
                }
            }
            timing = d.timingFile.c_str();
        } else {
            continue;
        }
        auto* buffer = new InputBuffer(source, kInputBufferSize);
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
    PackOutput file(output.c_str());
    if (!file.isOpen()) {
        log << "cannot create \"" << output << "\"" << logError;
        return -1;
    }
    std::vector<uint8_t> packBuffer(10000);
    const int64_t estimatedPacks = estimatedSize / ProgramStreamMuxer::kPackSize;
    int packs = 0;
    for (;;) {
        prs::Pack pack;
        if (!muxer.nextPack(pack))
            break;
        const int n = pack.read(packBuffer.data(), static_cast<int>(packBuffer.size()));
        if (n != ProgramStreamMuxer::kPackSize || !file.write(packBuffer.data(), n)) {
            log << "writing pack " << packs << " of \"" << output << "\" failed" << logError;
            file.close();
            return -1;
        }
        ++packs;
        if (progress)
            progress(packs, static_cast<int>(estimatedPacks));
    }
    log << "numpack = " << packs << logDebug;
    if (!file.close()) {
        log << "closing \"" << output << "\" failed" << logError;
        return -1;
    }
    return packs;
}
