#include "maker/libraries/NeroEngine.h"

#include <atomic>

namespace maker {
namespace {
std::atomic<iNeroEngine*> standIn{nullptr};
}

iNeroEngine* LoadNeroEngine() { return standIn.load(); }

void SetNeroEngine(iNeroEngine* engine) { standIn.store(engine); }

} // namespace maker
