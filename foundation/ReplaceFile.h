// Writing a file so that a failure never costs the old one: the content goes to a
// temporary file beside the target, which takes the target's place only when it was
// written and flushed completely.
#pragma once

#include "platform/mfc/CArchive.h"

#include <functional>

// Calls `write` with a storing stream on the temporary file; true when the whole content
// was written and the file replaced.  Any failure (an exception of `write` included)
// gives false, removes the temporary file and leaves the target as it was.
BOOL WriteFileReplacing(LPCSTR path, const std::function<void(CArchive&)>& write);
