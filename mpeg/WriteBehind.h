// Write-behind for a long sequential output: each stretch written is started on its way to the disk
// at once, and the stretch before it, written out by then, is dropped from the page cache. A
// demultiplexer writing gigabytes so keeps few dirty pages and leaves the cache to others: without
// it the kernel throttles the writer and reclaims the cache under it, at a high system time.
#pragma once

#include "mpeg/File.h"

#include <cstdint>

namespace mpdx {

class WriteBehind {
public:
    static constexpr int64_t kStretch = int64_t(16) << 20;

    // The file's bytes up to `end` have been written (sequentially, from the last call's end on).
    void written(File& file, int64_t end);

private:
    int64_t started = 0; // bytes before this have been started on their way to the disk
    int64_t dropped = 0; // bytes before this have been dropped from the cache
};

} // namespace mpdx
