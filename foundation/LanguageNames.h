// English names of the two-letter (ISO 639-1) language codes that DVD streams carry.
#pragma once

#include "platform/mfc/CString.h"

// The name for the first two letters of the code (letter case ignored); an empty text for a
// shorter code or one without a name.
CString LanguageNameFromCode(const char* code);
