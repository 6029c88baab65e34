/*
 * Collects small writes in a growing buffer and passes them to the sink when the next write would
 * exceed the capacity, or on flush or close. Every byte goes out through deliver, whose first
 * short write sets a lasting failure that stops further writes.
 */
#include "mpeg/BufferedWriter.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace mpdx {

BufferedWriter::BufferedWriter(ByteSink& sink, int64_t capacity)
    : sink(sink), capacity(std::max<int64_t>(capacity, 1)) {}

BufferedWriter::~BufferedWriter() {
    flush();
}

bool BufferedWriter::deliver(const uint8_t* bytes, int64_t n) {
    const int64_t taken = sink.write(bytes, n);
    handedOn += std::max<int64_t>(taken, 0);
    if (taken != n)
        broken = true;
    return !broken;
}

int64_t BufferedWriter::write(const void* bytes, int64_t n) {
    if (broken || closed || n <= 0)
        return 0;
    const auto* p = static_cast<const uint8_t*>(bytes);
    if (held + n > capacity && !flush())
        return 0;
    // Nothing is held at this point: any held bytes would have exceeded the capacity above and
    // been flushed, so the order stays right.
    if (n >= capacity) // too large to hold: straight through
        return deliver(p, n) ? n : 0;
    // The buffer grows with what it holds, so a short output never costs the whole capacity.
    if (held + n > int64_t(buffer.size()))
        buffer.resize(size_t(std::min(capacity, std::max({held + n, 2 * int64_t(buffer.size()), kFirstBlock}))));
    std::memcpy(buffer.data() + held, p, size_t(n));
    held += n;
    return n;
}

bool BufferedWriter::flush() {
    if (broken)
        return false;
    if (held == 0)
        return true;
    // Emptied before delivery, so a block that fails is not sent twice.
    const int64_t n = std::exchange(held, 0);
    return deliver(buffer.data(), n);
}

bool BufferedWriter::close() {
    if (closed)
        return true;
    const bool flushed = flush();
    closed = true;
    // The sink is closed even when the flush failed.
    return sink.close() && flushed;
}

} // namespace mpdx
