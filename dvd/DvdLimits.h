// Limits of the DVD-Video file set: what its information files and VOB files can describe.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mpdx {

// A VOB file holds at most this many bytes (524,287 sectors); a title set's title VOBs use at most nine.
constexpr int64_t kVobPartLimit = 0x3FFFF800;
constexpr int kMaxVobParts = 9;

constexpr size_t kMaxAudioStreams = 8;
constexpr size_t kMaxSubpictureStreams = 32;
// A menu attribute block is followed by the title block after room for this many subpicture entries.
constexpr size_t kMaxMenuBlockSubpictures = 28;
constexpr size_t kMaxTitles = 99;
constexpr size_t kMaxTitleSets = 99;
constexpr size_t kMaxLanguageUnits = 99;
constexpr size_t kMaxPgcs = 9999;
constexpr size_t kMaxCells = 255;
constexpr size_t kMaxPrograms = 127;
constexpr size_t kMaxCommands = 255;

} // namespace mpdx
