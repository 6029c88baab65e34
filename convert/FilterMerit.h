// Changing a filter's merit in its registration in the DirectShow filter category, which the filter
// mapper, and so intelligent connection, reads at every query. The change outlasts the program run.
#pragma once

#include "platform/dshow/Interfaces.h"

#include <cstdint>

// Each returns 0 on success and -1 on any failure (no such key or value, no write access, filter
// data of another version than 2 or shorter than 16 bytes); a failure leaves the registration as it was.
int SetFilterMerit(REFCLSID clsid, uint32_t merit);
int SetFilterMeritByClsidString(const char* clsidText, uint32_t merit);
int WriteFilterMerit(HKEY rootKey, const char* subKey, uint32_t merit);

// One step of the decoder selection's Higher (up) or Lower: 0x01000000 up or down, held within
// 1..0xFFFFFFFF so that it never wraps round to the other end (a lowered filter stays listed).
uint32_t StepMerit(uint32_t merit, bool up);
