// How multiplexed output is spread over discs of one media size: the split sizes of a new output
// (planned on a copy of the disc state) and the discs of the files actually produced (which then
// advance the disc state). All sizes are byte counts.
#pragma once

#include <cstdint>
#include <vector>

// The file limits for an output of about `estimate` bytes: one per disc the estimate takes, the
// first the room left on the current disc (which already holds `bytesOnDisc`; a disc that is full
// or overfull counts as empty), each further one a whole disc, the last one too, so that an output
// larger than its estimate is not cut on a disc with room. The multiplexer ends a file only with
// the sector that crosses its limit, so each limit is one `sectorBytes` below its room. Empty when
// nothing is to be cut.
std::vector<uint64_t> PlanSplitSizes(int64_t estimate, int64_t mediaSize, int64_t bytesOnDisc, int64_t sectorBytes);

// The disc of each produced file in order: a file that fits on the current disc (or finds it
// empty) joins it, otherwise it starts the next disc. `disc` and `bytesOnDisc` are advanced.
std::vector<int32_t> PlaceOnDiscs(const std::vector<uint64_t>& fileSizes, int64_t mediaSize, int32_t& disc,
                                  int64_t& bytesOnDisc);
