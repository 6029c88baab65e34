// FFmpeg's AVX2 horizontal scaler loads its pixels with gather instructions. On processors whose
// gathers are slow (many Intel cores under the microcode that closes gather data sampling, which
// FFmpeg does not recognise), that scaler takes twice the time of its SSE twin, which writes the
// same bytes. Both are timed once a process on HD rows scaled to disc widths, and FFmpeg's own
// "slow gather" flag steers every scaler made afterwards to the quicker one.
#pragma once

namespace tlx::dshow {

// Times the two routines under the flags in force and says whether the gathering one clearly
// loses (false where the processor has no AVX2 or FFmpeg already avoids its gathers); the flags
// are as they were afterwards.
bool GathersAreSlower();

// The first call times them and sets the flag where the gathering one loses; later calls return
// at once. Whether the flag is set.
bool AvoidSlowGathers();

} // namespace tlx::dshow
