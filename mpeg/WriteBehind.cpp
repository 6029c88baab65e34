#include "mpeg/WriteBehind.h"

namespace mpdx {

void WriteBehind::written(File& file, int64_t end) {
    if (end < started) { // written over from further back: start afresh there
        started = dropped = end;
        return;
    }
    if (end - started < kStretch)
        return;
    file.startWriteOut(started, end - started);
    // The stretch started last time has had a stretch's writing to reach the disk.
    if (started > dropped)
        file.dropWritten(dropped, started - dropped);
    dropped = started;
    started = end;
}

} // namespace mpdx
