// The subtype of a codec that has no public one, and the name a user reads for a codec subtype.
// A private subtype carries FFmpeg's codec id in its first field under a GUID tail of the layer's
// own, so it is the same in every run and on every machine with the same FFmpeg.
#pragma once

#include "platform/dshow/DShowTypes.h"

#include <string>

namespace tlx::dshow {

GUID PrivateCodecSubtype(int codecId);
// The FFmpeg codec id of a private subtype; 0 (no codec) for any other GUID.
int CodecIdOfPrivateSubtype(const GUID& subtype);
// The characters of a FOURCC subtype, trailing blanks left off; "" when the GUID is none or holds
// characters that cannot be shown.
std::string FourccText(const GUID& subtype);
// FFmpeg's name of a private subtype's codec, else the FOURCC's characters, else "".
std::string CodecNameOfSubtype(const GUID& subtype);
// FFmpeg's long name of a private subtype's codec ("raw video"), else "".
std::string CodecLongNameOfSubtype(const GUID& subtype);

} // namespace tlx::dshow
