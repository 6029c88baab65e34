/*
 * Keeps encoder parameters in a flat byte array and converts single fields to and from it. Bytes
 * are joined and split by shifts, so the layout does not depend on the machine's byte order.
 * Fields that are never set stay 0.
 */
#include "maker/filters/VideoEncoderRecord.h"

#include <cstring>

namespace maker::filters {

// The bytes 20 AA 44 00 (hex) give 0x0044AA20, which is 4500000. The casts come before the shifts
// because a byte promoted to int could overflow when shifted by 24.
int32_t RecordField(const uint8_t* r, int offset) {
    return int32_t(uint32_t(r[offset]) | uint32_t(r[offset + 1]) << 8 | uint32_t(r[offset + 2]) << 16 |
                   uint32_t(r[offset + 3]) << 24);
}

void SetRecordField(uint8_t* r, int offset, int32_t value) {
    for (int i = 0; i < 4; ++i)
        r[offset + i] = uint8_t(uint32_t(value) >> (8 * i));
}

void DefaultVideoRecord(uint8_t* r) {
    VideoEncoderRecord::Defaults().Write(r);
}

VideoEncoderRecord VideoEncoderRecord::Defaults() {
    VideoEncoderRecord r;
    r.Set(Revision, 2);
    r.Set(MpegVersion, 2);
    r.Set(Profile, ProfileOpen);
    r.Set(Bitrate, 4500000);
    r.Set(GopLength, 15);
    r.Set(ReferenceDistance, 3);
    return r;
}

VideoEncoderRecord VideoEncoderRecord::Read(const uint8_t* bytes) {
    VideoEncoderRecord r;
    std::memcpy(r.m_bytes.data(), bytes, kBytes);
    return r;
}

void VideoEncoderRecord::Write(uint8_t* bytes) const {
    std::memcpy(bytes, m_bytes.data(), kBytes);
}

void VideoEncoderRecord::Set(Field field, int32_t value) {
    SetRecordField(m_bytes.data(), field, value);
}

int32_t VideoEncoderRecord::at(int offset) const {
    return RecordField(m_bytes.data(), offset);
}

PresetPicture PresetPictureOf(int32_t profile, bool ntsc) {
    switch (profile) {
    case VideoEncoderRecord::ProfileVcd:
        return {352, ntsc ? 240 : 288};
    case VideoEncoderRecord::ProfileSvcd:
        return {480, ntsc ? 480 : 576};
    // DVD, open and unknown profiles share the full-size picture.
    default:
        return {720, ntsc ? 480 : 576};
    }
}

} // namespace maker::filters
