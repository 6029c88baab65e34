/*
 * Converts between FFmpeg codec ids and private subtype GUIDs, and turns subtypes into readable
 * names. The name lookups try the private form first; since "no codec" is 0, a failed match falls
 * through to the FOURCC text or an empty string.
 */
#include "platform/dshow/CodecSubtype.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <cstring>

namespace tlx::dshow {
namespace {

// {xxxxxxxx-4654-4C58-8000-6C6176636F64}: the codec id, then "lavcod".
constexpr WORD kPrivateData2 = 0x4654, kPrivateData3 = 0x4C58;
constexpr BYTE kPrivateTail[8] = {0x80, 0x00, 'l', 'a', 'v', 'c', 'o', 'd'};
constexpr BYTE kFourccTail[8] = {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

} // namespace

GUID PrivateCodecSubtype(int codecId) {
    GUID g{DWORD(codecId), kPrivateData2, kPrivateData3, {}};
    std::memcpy(g.Data4, kPrivateTail, 8);
    return g;
}

int CodecIdOfPrivateSubtype(const GUID& subtype) {
    if (subtype.Data2 != kPrivateData2 || subtype.Data3 != kPrivateData3 ||
        std::memcmp(subtype.Data4, kPrivateTail, 8) != 0)
        return AV_CODEC_ID_NONE;
    // A matching tail is not enough: the id must also have a descriptor in the FFmpeg in use, or
    // it counts as no codec.
    return avcodec_descriptor_get(AVCodecID(subtype.Data1)) ? int(subtype.Data1) : AV_CODEC_ID_NONE;
}

std::string FourccText(const GUID& subtype) {
    if (subtype.Data2 != 0 || subtype.Data3 != 0x0010 || std::memcmp(subtype.Data4, kFourccTail, 8) != 0 ||
        subtype.Data1 <= 0xFFFF)
        return {};
    std::string text;
    for (int i = 0; i < 4; ++i) {
        // The lowest byte is the first character: 0x30355844 gives 44 58 35 30, "DX50".
        const char c = char(subtype.Data1 >> (8 * i));
        if (c < 0x20 || c > 0x7E)
            return {};
        text += c;
    }
    // With blanks only, the search yields npos, and npos + 1 wraps to 0, so everything is erased.
    return text.erase(text.find_last_not_of(' ') + 1);
}

std::string CodecNameOfSubtype(const GUID& subtype) {
    if (const int codec = CodecIdOfPrivateSubtype(subtype))
        return avcodec_get_name(AVCodecID(codec));
    return FourccText(subtype);
}

std::string CodecLongNameOfSubtype(const GUID& subtype) {
    const AVCodecDescriptor* codec = avcodec_descriptor_get(AVCodecID(CodecIdOfPrivateSubtype(subtype)));
    return codec && codec->long_name ? codec->long_name : "";
}

} // namespace tlx::dshow
