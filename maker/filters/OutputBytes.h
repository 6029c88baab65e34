// Delivers a run of bytes downstream in as many samples of the pin's allocator as it takes: the
// output of an elementary stream has no sample boundaries that matter.
#pragma once

#include "platform/dshow/BaseFilter.h"

#include <cstddef>
#include <cstdint>

namespace maker::filters {

HRESULT DeliverBytes(tlx::dshow::CBaseOutputPin& pin, const uint8_t* data, size_t size);

} // namespace maker::filters
