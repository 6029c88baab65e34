// The still-picture encoder library's exports, looked up by name by the menu still encoder.
#include "maker/libraries/StillEncoder.h"
#include "maker/libraries/StillEncoderBlock.h"

#define EXPORT extern "C" __attribute__((visibility("default")))

EXPORT int z2o_VuroderInit(uint8_t* block) {
    if (block)
        maker::StillEncoderDefaults(block);
    return maker::StillEncoderVersion;
}
EXPORT int z2o_Vurode(uint8_t* block) {
    return block ? maker::StillEncoderStart(block) : -1;
}
EXPORT int z2o_VurodeGop(uint8_t* block) {
    return block ? maker::StillEncoderGroup(block) : -1;
}
EXPORT void z2o_VuroderFinish(uint8_t* block) {
    if (block)
        maker::StillEncoderFinish(block);
}
