// Diagnostic printouts of the IFO model: one "label : value" line per field. Each printer returns the
// stream it was given; the caller ends the log entry.
#pragma once

#include "dvd/IfoModel.h"

#include <ostream>

namespace mpdx {

std::ostream& dumpVmg(std::ostream& os, const VmgInfo& vmg);
std::ostream& dumpTitleEntry(std::ostream& os, const TitleEntry& title);
std::ostream& dumpVts(std::ostream& os, const VtsInfo& vts);
std::ostream& dumpDomainAttributes(std::ostream& os, const VtsInfo& vts);
std::ostream& dumpAttributes(std::ostream& os, const Attributes& attributes);
std::ostream& dumpVideoAttributes(std::ostream& os, const VideoAttributes& video);
std::ostream& dumpAudioAttributes(std::ostream& os, const AudioAttributes& audio);
std::ostream& dumpSubpictureAttributes(std::ostream& os, const SubpictureAttributes& subpicture);
std::ostream& dumpPgc(std::ostream& os, const Pgc& pgc);
std::ostream& dumpCellPlayback(std::ostream& os, const CellPlayback& cell);
std::ostream& dumpCellAddress(std::ostream& os, const CellAddress& cell);

} // namespace mpdx
