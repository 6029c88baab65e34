// Answered by a source's video pin: the shape of the pictures its stream holds, as the file
// describes it. Whoever builds on the source learns the shape without opening the file again.
#pragma once

#include "platform/dshow/Interfaces.h"
#include "platform/dshow/PictureShape.h"

DEFINE_GUID(IID_IPictureShapeSource, 0xA9A8D2AF, 0x451C, 0x4AA3, 0x86, 0x1D, 0xE1, 0x10, 0xCB, 0x8A, 0xAD, 0x57);

struct IPictureShapeSource : IUnknown {
    STDMETHOD(GetPictureShape)(tlx::dshow::PictureShape* shape) = 0;
};
