#include "mpeg/WriteBehind.h"

namespace mpdx {

void WriteBehind::written(File& file, int64_t end) {
    if (end < started) { // written over from further back: start afresh there
        started = previous = dropped = end;
        return;
    }
    if (end - started < kStretch)
        return;
    file.startWriteOut(started, end - started);
    // The stretches started before leave the cache as far as they are on the disk; each is offered
    // twice, one and two stretches after it was started, so that one still on its way at the first
    // offer mostly goes at the second.
    if (started > dropped)
        file.dropCached(dropped, started - dropped);
    dropped = previous;
    previous = started;
    started = end;
}

} // namespace mpdx
