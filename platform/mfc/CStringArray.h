// Array of texts.
#pragma once

#include "platform/mfc/CArray.h"
#include "platform/mfc/CString.h"

class CStringArray : public CArray<CString, const CString&> {};
