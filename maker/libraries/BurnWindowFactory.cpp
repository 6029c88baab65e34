/*
 * Looks up the window export on the program's main module and calls it; without the export the
 * result is null.
 */
#include "maker/libraries/BurnWindow.h"

#include "platform/win32/Modules.h"

namespace maker {

std::unique_ptr<iBurnObserver> MakeBurnObserver(const std::string& device) {
    const auto create = reinterpret_cast<BurnWindowCreator>(GetProcAddress(GetModuleHandle(nullptr), BurnWindowExport));
    return std::unique_ptr<iBurnObserver>(create ? create(device.c_str()) : nullptr);
}

} // namespace maker
