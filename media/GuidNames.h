// Names of the media layer's GUIDs for log lines and media descriptions.
#pragma once

#include "platform/dshow/DShowTypes.h"

// The table name of the GUID and 0; "GUID_NULL" and 1 when the table lacks it.
int GetGuidName(char* out, const GUID& guid);
// The table name of the type's format type, cut to size - 1 characters; "Format_None" and 1
// when the table lacks it.
int GetFormatTypeName(char* out, const AM_MEDIA_TYPE* type, int size);
// "<major>  <subtype>", each the table name or the braced text of the GUID.
HRESULT GetMediaTypeName(char* out, const AM_MEDIA_TYPE* type);
// A name for any media GUID: well-known names first, then the table, then wave-format tags and
// FOURCCs ("MEDIASUBTYPE_XVID"), else "Unknown". The text lives until the next call.
const char* GetMediaGuidName(const GUID& guid);
// The name without a leading "MEDIASUBTYPE_" (ignoring letter case); other names unchanged.
const char* StripSubtypePrefix(const char* name);
// The GUID of a FOURCC subtype, first character in the lowest byte.
GUID FourccGuid(DWORD fourcc);
