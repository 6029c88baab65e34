/*
 * Answers every lookup of the Nero engine with null.
 */
#include "maker/libraries/NeroEngine.h"

namespace maker {

iNeroEngine* LoadNeroEngine() {
    return nullptr;
}

} // namespace maker
