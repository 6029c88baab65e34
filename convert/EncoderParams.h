// The parameter record of the MPEG video encoder as a profile fills it for its target; the encoder's
// configuration interface takes the bytes.
#pragma once

#include "convert/ConvertJob.h"

#include "maker/filters/VideoEncoderRecord.h"

class tlxCompressProfile;

using EncoderParams = maker::filters::VideoEncoderRecord;

// The defaults, then the profile's target. `wideScreenSource` 3 asks for a 16:9 picture, which sets
// the wide-picture flag where the target's pictures may be 16:9; the source's shape, when known, is
// fitted into the picture with black bars.
EncoderParams MakeEncoderParams(const tlxCompressProfile& profile, int wideScreenSource,
                                const SourcePicture& source = {});
