// A cheap estimate of what a picture costs coded intra at a given quantiser, from a sample of its
// 8x8 blocks transformed and quantised as an MPEG-1/2 intra picture with the default matrix. It
// tells a picture the coarsest quantiser still cannot fit into the rate (dense grain, noise) from
// one of fine but smooth detail (drawn or scaled up), before the encoder spends its time on it.
#pragma once

struct AVFrame;

namespace maker::filters {

// Estimated bits of the 8-bit planar 4:2:0 picture `f` coded intra at `quantiser` (1..31).
double IntraBitsAtQuantiser(const AVFrame* f, int quantiser);

} // namespace maker::filters
