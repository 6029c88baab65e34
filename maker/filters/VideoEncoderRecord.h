// The MPEG video encoder's 208-byte parameter record, as the conversion writes it and the encoder
// reads it: little-endian int32 fields at fixed byte offsets, every offset not named here 0. Header
// only: the conversion writes records without linking the encoder.
#pragma once

#include "maker/filters/MakerInterfaces.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace maker::filters {

class VideoEncoderRecord {
public:
    static constexpr int kBytes = kVideoRecordSize;
    // The fields by byte offset, with what the encoder makes of each.
    enum Field : int {
        Revision = 0,           // kept, unused
        MpegVersion = 4,        // 1 or 2
        Profile = 8,            // a Profile below; any other value: no format limits
        Bitrate = 12,           // bit/s (the average when variable)
        GopLength = 24,         // frames between I-frames; 0 or less: 15
        ReferenceDistance = 28, // M: M - 1 B-frames between reference frames; 0 or less: 3
        QualityMode = 40,       // 16: a finer quantiser floor and rate-distortion macroblock decisions
        VariableRate = 52,      // 1: variable up to the format's peak; 0: constant
        SpeedFlags = 60,        // any bit set turns the rate-distortion decisions off again (faster)
        FrameRate = 68,         // frames/s x 1000 (25000, 29970, ...); 0: from Ntsc
        Width = 72,             // the picture the input is scaled to; 0: the profile's size
        Height = 76,
        Flags = 80,          // kFlagWide: the picture is 16:9, else 4:3
        Ntsc = 84,           // 1: NTSC (29.97 frames/s when FrameRate is 0)
        Prefilter = 88,      // strength 0..n: DCT-domain noise reduction of 100 per step
        Interlaced = 92,     // 1: interlaced coding (field DCT and motion)
        TopFieldFirst = 96,  // 1: top field first
        SourceAspectX = 100, // the source picture's display shape, width : height, upright; 0: fill
        SourceAspectY = 104,
        Rotation = 108, // clockwise turn that makes the source's pictures upright: 0, 90, 180, 270
        EndCode = 204,  // kept, unused: every stream ends with a sequence end code
    };
    enum : int32_t { ProfileDvd = 0, ProfileVcd = 1, ProfileSvcd = 2, ProfileOpen = 3 };
    static constexpr int32_t kFlagWide = 0x1000;

    // The record a caller starts from.
    static VideoEncoderRecord Defaults();
    // The record in `bytes` (kBytes of them).
    static VideoEncoderRecord Read(const uint8_t* bytes);
    void Write(uint8_t* bytes) const;

    int32_t Get(Field field) const { return at(field); }
    void Set(Field field, int32_t value);
    // The value at a byte offset (a multiple of 4).
    int32_t at(int offset) const;
    const std::array<uint8_t, kBytes>& bytes() const { return m_bytes; }

private:
    std::array<uint8_t, kBytes> m_bytes{};
};

// The record's fields on raw bytes.
inline int32_t RecordField(const uint8_t* r, int offset) {
    return int32_t(uint32_t(r[offset]) | uint32_t(r[offset + 1]) << 8 | uint32_t(r[offset + 2]) << 16 |
                   uint32_t(r[offset + 3]) << 24);
}

inline void SetRecordField(uint8_t* r, int offset, int32_t value) {
    for (int i = 0; i < 4; ++i)
        r[offset + i] = uint8_t(uint32_t(value) >> (8 * i));
}

inline VideoEncoderRecord VideoEncoderRecord::Defaults() {
    VideoEncoderRecord r;
    r.Set(Revision, 2);
    r.Set(MpegVersion, 2);
    r.Set(Profile, ProfileOpen);
    r.Set(Bitrate, 4500000);
    r.Set(GopLength, 15);
    r.Set(ReferenceDistance, 3);
    return r;
}

inline VideoEncoderRecord VideoEncoderRecord::Read(const uint8_t* bytes) {
    VideoEncoderRecord r;
    std::memcpy(r.m_bytes.data(), bytes, kBytes);
    return r;
}

inline void VideoEncoderRecord::Write(uint8_t* bytes) const {
    std::memcpy(bytes, m_bytes.data(), kBytes);
}

inline void VideoEncoderRecord::Set(Field field, int32_t value) {
    SetRecordField(m_bytes.data(), field, value);
}

inline int32_t VideoEncoderRecord::at(int offset) const {
    return RecordField(m_bytes.data(), offset);
}

// The default record (the values a caller starts from).
inline void DefaultVideoRecord(uint8_t* record) {
    VideoEncoderRecord::Defaults().Write(record);
}

// The picture a profile gives when the record names no size.
struct PresetPicture {
    int width, height;
};
inline PresetPicture PresetPictureOf(int32_t profile, bool ntsc) {
    switch (profile) {
    case VideoEncoderRecord::ProfileVcd:
        return {352, ntsc ? 240 : 288};
    case VideoEncoderRecord::ProfileSvcd:
        return {480, ntsc ? 480 : 576};
    default:
        return {720, ntsc ? 480 : 576};
    }
}

} // namespace maker::filters
