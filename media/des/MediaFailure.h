// Why a media file cannot be used, in the user's language and naming the file: it cannot be read,
// it is no media file, it is damaged, or nothing in it can be decoded.
#pragma once

#include "platform/mfc/CString.h"

namespace DES {

// Whether the file opens for reading and has a first byte.
bool HasBytes(const char* path);

// The cause, e.g. "notes.avi is not a media file." (the file's name without its folder).
CString DescribeMediaFailure(const char* path);

} // namespace DES
