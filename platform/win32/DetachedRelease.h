// Letting go of a large file's memory or blocks without waiting for it.
#pragma once

namespace tlx::win32 {

// What the background process does with the file before it lets go of it.
enum class Detached {
    Release,   // nothing: the file's name is gone, and its end frees the file's blocks
    DropCache, // drops the file's pages from the page cache (the file stays as it is)
};

// Closes `fd` here and leaves the file's last reference to a short-lived process of its own, which
// does `what` and ends. Freeing a large file (seconds on a disk that discards freed blocks, waited
// for by whoever lets go last) or dropping its cached pages so happens where neither the caller nor
// the program's end waits for it, and the kernel frees the file even when the program is killed
// meanwhile. Where no process can be made, it is done here.
void ReleaseDetached(int fd, Detached what = Detached::Release);

} // namespace tlx::win32
