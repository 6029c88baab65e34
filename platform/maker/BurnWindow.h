// What follows a burn started by the library's Show: by default the modal burning window; tests
// and programs without a screen put their own observer in its place.
#pragma once

#include "platform/maker/BurnJob.h"

#include <functional>
#include <memory>

namespace maker {

// Makes the observer for one burn on the given device.
using BurnObserverFactory = std::function<std::unique_ptr<iBurnObserver>(const std::string& device)>;
void SetBurnObserverFactory(BurnObserverFactory factory);
std::unique_ptr<iBurnObserver> MakeBurnObserver(const std::string& device);

} // namespace maker
