// The media detector (CLSID_MediaDet): opens a file with libavformat and reports its audio and
// video streams: type, media type with format block, length in seconds and frame rate.
#pragma once

#include "platform/dshow/Interfaces.h"

struct IMediaDet : IUnknown {
    STDMETHOD(get_Filter)(IUnknown** pVal) = 0;
    STDMETHOD(put_Filter)(IUnknown* newVal) = 0;
    STDMETHOD(get_OutputStreams)(long* pVal) = 0;
    STDMETHOD(get_CurrentStream)(long* pVal) = 0;
    STDMETHOD(put_CurrentStream)(long newVal) = 0;
    STDMETHOD(get_StreamType)(GUID* pVal) = 0;
    STDMETHOD(get_StreamTypeB)(BSTR* pVal) = 0;
    STDMETHOD(get_StreamLength)(double* pVal) = 0;
    STDMETHOD(get_Filename)(BSTR* pVal) = 0;
    STDMETHOD(put_Filename)(BSTR newVal) = 0;
    STDMETHOD(GetBitmapBits)(double StreamTime, long* pBufferSize, char* pBuffer, long Width, long Height) = 0;
    STDMETHOD(WriteBitmapBits)(double StreamTime, long Width, long Height, BSTR Filename) = 0;
    STDMETHOD(get_StreamMediaType)(AM_MEDIA_TYPE* pVal) = 0;
    STDMETHOD(GetSampleGrabber)(ISampleGrabber** ppVal) = 0;
    STDMETHOD(get_FrameRate)(double* pVal) = 0;
    STDMETHOD(EnterBitmapGrabMode)(double SeekTime) = 0;
};

DEFINE_GUID(CLSID_MediaDet, 0x65BD0711, 0x24D2, 0x4FF7, 0x93, 0x24, 0xED, 0x2E, 0x5D, 0x3A, 0xBA, 0xFA);
DEFINE_GUID(IID_IMediaDet, 0x65BD0710, 0x24D2, 0x4FF7, 0x93, 0x24, 0xED, 0x2E, 0x5D, 0x3A, 0xBA, 0xFA);

namespace tlx::dshow {
IUnknown* CreateMediaDet();
} // namespace tlx::dshow
