// A large buffer in front of a byte sink, so that many small writes (packs, packet payloads) reach the
// file as few large ones. The bytes reach the sink in the order written; nothing is lost unless the
// sink fails, and then every later call reports it.
#pragma once

#include "mpeg/ByteSink.h"

#include <cstdint>
#include <vector>

namespace mpdx {

class BufferedWriter : public ByteSink {
public:
    static constexpr int64_t kDefaultCapacity = int64_t(1) << 20;

    // The sink is not owned and must outlive the writer.
    explicit BufferedWriter(ByteSink& sink, int64_t capacity = kDefaultCapacity);
    // Hands the held bytes on; a failure then is lost, so callers that care call flush() or close().
    ~BufferedWriter() override;
    BufferedWriter(const BufferedWriter&) = delete;
    BufferedWriter& operator=(const BufferedWriter&) = delete;

    // n once the bytes are taken; fewer (0) once the sink has failed, also for bytes taken earlier.
    int64_t write(const void* bytes, int64_t n) override;
    // Hands the held bytes on; false when the sink did not take them all.
    bool flush();
    // flush(), then closes the sink; false when either failed.
    bool close() override;

    // Bytes the sink has taken so far.
    int64_t delivered() const { return handedOn; }
    bool failed() const { return broken; }

private:
    bool deliver(const uint8_t* bytes, int64_t n);

    static constexpr int64_t kFirstBlock = int64_t(1) << 16;

    ByteSink& sink;
    int64_t capacity;
    std::vector<uint8_t> buffer; // grown up to the capacity as bytes are held
    int64_t held = 0;
    int64_t handedOn = 0;
    bool broken = false;
    bool closed = false;
};

} // namespace mpdx
