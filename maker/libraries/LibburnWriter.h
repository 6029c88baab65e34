// libburn's part of a burn: the library started once per process, a drive grabbed by address,
// and one data track written from a source while the observer is polled.
#pragma once

#include "maker/libraries/BurnJob.h"

namespace maker {

bool StartLibburn();
// Writes the source (a libburn burn_source, taken over) as one data track; the text of libburn's
// own complaints goes to the observer's status. The source is untyped because libburn declares the
// structure in a namespace of its own in C++ while libisofs, which also makes sources, does not.
BurnResult WriteDataTrack(const std::string& device, void* source, iBurnObserver& observer);

} // namespace maker
