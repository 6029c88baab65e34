// Write-behind for a long sequential output: each stretch written is started on its way to the disk
// at once, and the stretches before it leave the page cache as far as they are written out by then.
// A demultiplexer writing gigabytes so keeps few dirty pages and leaves the cache to others: without
// it the kernel throttles the writer and reclaims the cache under it, at a high system time. The
// writer never waits for the disk, as a copy does not: a page still on its way stays in the cache
// (clean soon, and the first the kernel takes back), and the calls that start and drop stretches run
// on a thread of their own, since starting a stretch waits whenever the disk's queue is full. Until
// the system's written pages not yet on the disk reach the amount at which its own write-back starts,
// the stretches are left to it, as a plain copy's are: starting and dropping them would only be work.
#pragma once

#include "mpeg/File.h"

#include <cstdint>
#include <memory>

namespace mpdx {

class WriteBehind {
public:
    static constexpr int64_t kStretch = int64_t(16) << 20;
    // Whether the system's write-back is due, asked for each stretch; by default the system's answer.
    using WriteBackDue = bool (*)();

    explicit WriteBehind(WriteBackDue writeBackDue = systemWriteBackDue);
    // finish()es.
    ~WriteBehind();
    WriteBehind(WriteBehind&&) noexcept;
    WriteBehind& operator=(WriteBehind&&) noexcept;

    // The file's bytes up to `end` have been written (sequentially, from the last call's end on).
    void written(File& file, int64_t end);
    // Returns once the calls asked for so far have run; to be called before the file closes.
    void finish();

private:
    static bool systemWriteBackDue();

    struct Helper;
    WriteBackDue writeBackDue;
    std::unique_ptr<Helper> helper; // started at the first stretch: a short output takes no thread
    int64_t started = 0;            // bytes before this have been started on their way to the disk
    int64_t previous = 0;           // where the stretch started before the last one began
    int64_t dropped = 0;            // bytes before this have been offered twice to leave the cache
};

} // namespace mpdx
