/*
 * Holds one process-wide factory of burn observers behind a mutex; setting replaces it, and making
 * an observer calls it under the lock, or returns null when none is set.
 */
#include "platform/maker/BurnWindow.h"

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
    std::lock_guard<std::mutex> hold(factoryLock);
    return Factory() ? Factory()(device) : nullptr;
}

} // namespace maker
