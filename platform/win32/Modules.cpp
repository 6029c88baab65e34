#include "platform/win32/Kernel.h"

namespace tlx::win32 {
void* LibraryFromModule(HMODULE) {
    return nullptr;
}
} // namespace tlx::win32
