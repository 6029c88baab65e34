// Elementary streams made by a fixed recipe (no outside tool, the same bytes on every machine) for
// checking that the DVD muxer's output stays byte for byte what it was.
#pragma once

#include <cstdint>
#include <vector>

namespace muxreference {

using Bytes = std::vector<uint8_t>;

// A small linear congruential generator: the same sequence everywhere.
class Noise {
public:
    explicit Noise(uint32_t seed) : state(seed) {}
    uint8_t next() {
        state = state * 1664525u + 1013904223u;
        return uint8_t(state >> 24);
    }
    // Payload bytes with single zeros but never two in a row, so that no start code appears.
    void fill(Bytes& out, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            uint8_t b = next();
            if (b == 0 && !out.empty() && out.back() == 0)
                b = 0x5A;
            out.push_back(b);
        }
    }

    // As fill(), with a stretch of zeros or a start code now and then where a scanner may slip:
    // zero runs, a code right after a code, a code whose zeros begin with the code byte before.
    void fillWithCodes(Bytes& out, size_t n) {
        static const Bytes traps[] = {{0, 0},
                                      {0, 0, 0, 0, 0x07},
                                      {0, 0, 0, 1, 0xB5, 0x80},
                                      {0, 0, 1, 0xB2, 0x10},
                                      {0, 0, 1, 0x00, 0x00, 0x01, 0x00, 0x44},
                                      {0, 1, 0, 1},
                                      {0, 0, 0}};
        const size_t start = out.size();
        while (out.size() - start < n) {
            fill(out, 1 + next() * 12);
            const Bytes& trap = traps[next() % 7];
            out.insert(out.end(), trap.begin(), trap.end());
        }
        out.resize(start + n);
    }

private:
    uint32_t state;
};

inline void append(Bytes& out, std::initializer_list<uint8_t> bytes) {
    out.insert(out.end(), bytes);
}

// MPEG-2 video, 720x576 at 25 frames per second: `groups` groups of 12 pictures (I P B B ...) of
// varying sizes, each group opened by a sequence header; a sequence end at the close. The slices
// hold zero runs and stray start codes.
inline Bytes video(int groups) {
    Noise noise(1);
    Bytes out;
    // Display order of the pictures in decoding order, and their coding types.
    const int order[12] = {2, 0, 1, 5, 3, 4, 8, 6, 7, 11, 9, 10};
    for (int g = 0; g < groups; ++g) {
        append(out, {0, 0, 1, 0xB3, 0x2D, 0x02, 0x40, 0x23, 0x15, 0xF9, 0x23, 0x80});
        append(out, {0, 0, 1, 0xB5, 0x14, 0x8A, 0x00, 0x01, 0x00, 0x00});
        append(out, {0, 0, 1, 0xB8, 0x00, 0x08, uint8_t(g << 1), 0x40});
        for (int p = 0; p < 12; ++p) {
            const int tr = order[p];
            const int type = p == 0 ? 1 : (tr % 3 == 2 ? 2 : 3);
            append(out, {0, 0, 1, 0x00, uint8_t(tr >> 2), uint8_t(((tr & 3) << 6) | (type << 3)), 0xFF, 0xF8});
            append(out, {0, 0, 1, 0xB5, 0x8F, 0xFF, 0xF3, 0x41, 0x80});
            for (int slice = 1; slice <= 3; ++slice) {
                append(out, {0, 0, 1, uint8_t(slice)});
                noise.fillWithCodes(out, (type == 1 ? 9000 : type == 2 ? 4000 : 1500) + 37 * ((g * 12 + p) % 29));
            }
        }
    }
    append(out, {0, 0, 1, 0xB7});
    return out;
}

// AC-3 at 48 kHz, 448 kbit/s: frames of 1792 bytes.
inline Bytes ac3(int frames) {
    Noise noise(2);
    Bytes out;
    for (int f = 0; f < frames; ++f) {
        append(out, {0x0B, 0x77, noise.next(), noise.next(), 30, 0x40});
        noise.fill(out, 1792 - 6);
    }
    return out;
}

// MPEG-1 Layer II at 48 kHz, 256 kbit/s: frames of 768 bytes.
inline Bytes mp2(int frames) {
    Noise noise(3);
    Bytes out;
    for (int f = 0; f < frames; ++f) {
        append(out, {0xFF, 0xFD, 0xC4, 0x04});
        noise.fill(out, 768 - 4);
    }
    return out;
}

// 48 kHz 16-bit stereo samples.
inline Bytes lpcm(int bytes) {
    Noise noise(4);
    Bytes out;
    noise.fill(out, size_t(bytes));
    return out;
}

} // namespace muxreference
