// Fills the IFO model from an image of VIDEO_TS.IFO or VTS_nn_0.IFO held in memory. A table reader locates
// every table in a view, then an extractor reads the values through it. A malformed image (a pointer,
// offset or count leading outside the file or its table) is refused as a whole: the model stays as it was.
#pragma once

#include "dvd/IfoModel.h"
#include "dvd/IfoTableView.h"

#include <string>

namespace mpdx {

// 0 on success; 1 when the image is not such a file or is malformed (the reason in *error).
int parseVmg(const uint8_t* image, size_t size, VmgInfo& model, std::string* error = nullptr);
int parseVts(const uint8_t* image, size_t size, VtsInfo& model, std::string* error = nullptr);

// Extractors over a sound view; they throw IfoFormatError should a bound position still not hold.
void extractVmg(const VmgTableView& view, VmgInfo& model);
void extractVts(const VtsTableView& view, VtsInfo& model);
void readPgc(const IfoReader& reader, const PgcView& view, Pgc& pgc);
void readCommand(const uint8_t* bytes, VmCommand& command);
void readAttributes(const IfoReader& reader, const AttributesView& view, Attributes& attributes);
void readVideoAttributes(const uint8_t* bytes, VideoAttributes& video);
void readAudioAttributes(const uint8_t* bytes, AudioAttributes& audio);
void readSubpictureAttributes(const uint8_t* bytes, SubpictureAttributes& subpicture);

// Frames of a 4-byte BCD playing time, at 30 frames per second when the rate bits are 11, else at 25.
int framesOfPlaybackTime(const uint8_t* bytes, int* rate = nullptr);

} // namespace mpdx
