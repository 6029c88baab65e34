// Serialises the IFO model into the bytes of VIDEO_TS.IFO and VTS_nn_0.IFO. The writers set only the bytes
// the layout names (the buffer must be zero-filled), start every table on a sector boundary and record
// where everything lies in a table view. Failures (a buffer too small, a model the format cannot describe)
// are recorded in the cursor.
#pragma once

#include "dvd/IfoCursor.h"
#include "dvd/IfoModel.h"
#include "dvd/IfoTableView.h"

#include <vector>

namespace mpdx {

// Writes VIDEO_TS.IFO from the cursor and leaves the cursor at the end of the file's last sector.
VmgTableView& writeVmg(VmgTableView& view, IfoCursor& cursor, const VmgInfo& model);
// Writes a title set's VTS_nn_0.IFO the same way.
VtsTableView& writeVts(VtsTableView& view, IfoCursor& cursor, const VtsInfo& model);

PgcView writePgc(IfoCursor& cursor, const Pgc& pgc);
AttributesView writeAttributes(IfoCursor& cursor, const Attributes& attributes);
bool writeVideoAttributes(IfoCursor& cursor, size_t at, const VideoAttributes& video);
bool writeAudioAttributes(IfoCursor& cursor, size_t at, const AudioAttributes& audio);
bool writeSubpictureAttributes(IfoCursor& cursor, size_t at, const SubpictureAttributes& subpicture);
void writeCommand(IfoCursor& cursor, const VmCommand& command);
void writeVtsIdentifier(IfoCursor& cursor, size_t fileStart);
// Four bytes of BCD playing time for a count of frames at a rate (frames per second; 30000/1001 allowed).
void writePlaybackTime(IfoCursor& cursor, size_t at, int64_t frames, double rate);

// Whole files: measure the model, then write it into a buffer of exactly that size (whole sectors).
// On failure the buffer is emptied and the reason given.
bool encodeVmg(const VmgInfo& model, std::vector<uint8_t>& file, std::string* error = nullptr);
bool encodeVts(const VtsInfo& model, std::vector<uint8_t>& file, std::string* error = nullptr);

} // namespace mpdx
