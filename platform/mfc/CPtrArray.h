// Array of untyped pointers; the pointees are not owned.
#pragma once

#include "platform/mfc/CArray.h"

class CPtrArray : public CArray<void*, void*> {};
