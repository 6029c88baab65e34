// Media-type helpers with the platform's rules: a format block lives in task memory and is freed
// only when cbFormat is not 0; pUnk carries one reference.
#pragma once

#include "platform/dshow/DShowTypes.h"

void FreeMediaType(AM_MEDIA_TYPE& mt);
// Copies every field and the format block; E_OUTOFMEMORY leaves the target without a block.
HRESULT CopyMediaType(AM_MEDIA_TYPE* pmtTarget, const AM_MEDIA_TYPE* pmtSource);
AM_MEDIA_TYPE* CreateMediaType(const AM_MEDIA_TYPE* pSrc);
void DeleteMediaType(AM_MEDIA_TYPE* pmt);

namespace tlx::dshow {
// GUID_NULL in `partial` matches anything (major type, subtype, format type).
bool MatchesPartial(const AM_MEDIA_TYPE& mt, const AM_MEDIA_TYPE& partial);
// A type with all three GUIDs set, as ConnectDirect tries it alone.
bool IsComplete(const AM_MEDIA_TYPE& mt);
bool SameMediaType(const AM_MEDIA_TYPE& a, const AM_MEDIA_TYPE& b);
} // namespace tlx::dshow
