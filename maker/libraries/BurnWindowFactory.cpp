#include "maker/libraries/BurnWindow.h"

#include "platform/win32/Modules.h"

#include <mutex>

namespace maker {
namespace {

std::mutex factoryLock;
BurnObserverFactory& Factory() {
    static BurnObserverFactory factory;
    return factory;
}

} // namespace

void SetBurnObserverFactory(BurnObserverFactory factory) {
    std::lock_guard<std::mutex> hold(factoryLock);
    Factory() = std::move(factory);
}

std::unique_ptr<iBurnObserver> MakeBurnObserver(const std::string& device) {
    {
        std::lock_guard<std::mutex> hold(factoryLock);
        if (Factory())
            return Factory()(device);
    }
    const auto create = reinterpret_cast<BurnWindowCreator>(GetProcAddress(GetModuleHandle(nullptr), BurnWindowExport));
    return std::unique_ptr<iBurnObserver>(create ? create(device.c_str()) : nullptr);
}

} // namespace maker
